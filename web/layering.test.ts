import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { join, posix } from 'node:path';

// The bottom folders, lowest last: each may import itself, the folders after it and packages, and
// nothing else of the register's own. Their tests and test helpers are held to the same rule.
const FLOORS = ['web/ui', 'web/text'];

const SPECIFIER =
  /(?:\bfrom\s*|\bimport\s+|\b(?:import|require|vi\.mock|vi\.importActual)\s*(?:<[^>()]*>)?\s*\(\s*|\b(?:templateUrl|styleUrl)\s*:\s*)(['"`])([^'"`\n]+)\1/g;

/** Every path a source names: imports, re-exports, dynamic imports, mocks, templates and styles. */
function specifiers(source: string): string[] {
  const found = [...source.matchAll(SPECIFIER)].map((m) => m[2]);
  for (const list of source.matchAll(/\bstyleUrls\s*:\s*\[([^\]]*)\]/g)) {
    found.push(...[...list[1].matchAll(/(['"`])([^'"`\n]+)\1/g)].map((m) => m[2]));
  }
  return found;
}

const floorOf = (path: string): number => FLOORS.findIndex((f) => path === f || path.startsWith(`${f}/`));

/** The imports of the bottom folders that reach above them, as "file -> specifier". */
function layerFaults(files: ReadonlyMap<string, string>): string[] {
  const faults: string[] = [];
  for (const [file, source] of files) {
    const own = floorOf(file);
    if (own < 0) continue;
    for (const spec of specifiers(source)) {
      if (spec.startsWith('/')) {
        faults.push(`${file} -> ${spec}`);
        continue;
      }
      if (!spec.startsWith('.')) continue; // a package
      const target = posix.normalize(posix.join(posix.dirname(file), spec));
      if (floorOf(target) < own) faults.push(`${file} -> ${spec}`);
    }
  }
  return faults;
}

function sources(folder: string): Map<string, string> {
  const found = new Map<string, string>();
  const walk = (dir: string): void => {
    for (const name of readdirSync(join(process.cwd(), dir))) {
      const path = `${dir}/${name}`;
      if (statSync(join(process.cwd(), path)).isDirectory()) walk(path);
      else if (/\.(ts|mjs|js)$/.test(name)) found.set(path, readFileSync(join(process.cwd(), path), 'utf8'));
    }
  };
  walk(folder);
  return found;
}

describe('the bottom folders', () => {
  it.each([
    ['an import of an area above', 'web/ui/a.ts', `import { CartService } from '../sale-core';`, true],
    ['a widget on the texts below it', 'web/ui/a.ts', `import { formatRial } from '../text';`, false],
    ['the texts on the widgets above them', 'web/text/a.ts', `import { PosIconComponent } from '../ui/pos-icon';`, true],
    ['a sub-folder on its own folder', 'web/ui/theme/t.ts', `import { KeyLabelComponent } from '../key-label';`, false],
    ['a package', 'web/text/a.ts', `import { Directive } from '@angular/core';`, false],
    ['a folder whose name begins like a bottom one', 'web/ui/a.ts', `import { x } from '../ui-kit/x';`, true],
    ['a re-export', 'web/text/index.ts', `export * from '../store';`, true],
    ['a dynamic import', 'web/ui/a.ts', `const shell = await import('../frame/shell/shell');`, true],
    ['an import over several lines', 'web/ui/a.ts', `import {\n  a,\n  b,\n} from '../sale/page/x';`, true],
    ['a test helper', 'web/ui/testing/k.ts', `import { appConfig } from '../../frame/app.config';`, true],
    ['a template of its own', 'web/ui/a.ts', `@Component({ templateUrl: './a.html', styleUrls: ['./a.css'] })`, false],
    ['a style from above', 'web/ui/a.ts', `@Component({ styleUrls: ['./a.css', '../frame/shell/shell.css'] })`, true],
    ['an absolute path', 'web/ui/a.ts', `import { x } from '/work/web/store';`, true],
  ])('%s', (_case, file, source, fault) => {
    expect(layerFaults(new Map([[file, source]]))).toEqual(fault ? [expect.stringContaining(file)] : []);
  });

  it('import nothing above them in the tree', () => {
    const files = new Map<string, string>();
    for (const floor of FLOORS) {
      expect(existsSync(join(process.cwd(), floor)), `${floor} is missing`).toBe(true);
      for (const [path, source] of sources(floor)) files.set(path, source);
    }
    expect(layerFaults(files)).toEqual([]);
  });
});
