import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join, posix } from 'node:path';

// The areas of the web UI (the folders under web/), floor by floor, top first. An area may import
// itself, the areas on the floors below its own and packages, and nothing else of the register's
// own: not an area above it, nor one beside it on its floor. Their tests and test helpers are held
// to the same rule.
const FLOORS: readonly (readonly string[])[] = [
  ['frame'], // the start-up, the routes and the signed-in shell, which put the areas together
  ['documents', 'help', 'reference'], // the pages beside the sale screen
  ['sale'], // the sale screen
  ['payment', 'history'], // a cart's payments; the sales made
  ['sale-core'], // the cart, its arithmetic and the sale it becomes
  ['shift'], // the shift and the day, which every sale and money document belongs to
  ['access'], // operators, sections and approvals
  ['sync'], // enrolment and the exchange with the shop's server
  ['print', 'updates'], // receipts and reports on paper; the desktop's updates
  ['ui'], // the shared widgets, the theme and the one overlay service
  ['text', 'store', 'host-bridge', 'assets', 'public'], // digits and money texts, the local store, the host, static files
];

/** Only tests start the stand-in server, which lives outside web/. */
const STAND_IN = 'tools/stand-in/';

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

/** The area a path of web/ lies in ("web/frame/theme/x.ts" lies in frame), or null outside any. */
function areaOf(path: string): string | null {
  const parts = path.split('/');
  return parts[0] === 'web' && parts.length > 1 ? parts[1] : null;
}

const floorOf = (area: string | null): number => (area === null ? -1 : FLOORS.findIndex((floor) => floor.includes(area)));

/** The imports that break the floors, as "file -> specifier". The files at web/'s root stand above every area. */
function layerFaults(files: ReadonlyMap<string, string>): string[] {
  const faults: string[] = [];
  for (const [file, source] of files) {
    if (file.split('/').length < 3) continue;
    const area = areaOf(file);
    const own = floorOf(area);
    for (const spec of specifiers(source)) {
      if (spec.startsWith('/')) {
        faults.push(`${file} -> ${spec}`);
        continue;
      }
      if (!spec.startsWith('.')) continue; // a package
      const target = posix.normalize(posix.join(posix.dirname(file), spec));
      if (target.startsWith(STAND_IN) && file.endsWith('.test.ts')) continue;
      const reached = areaOf(target);
      if (reached === area && own >= 0) continue;
      // Floors are counted from the top: a lower floor has a larger index.
      if (own < 0 || floorOf(reached) <= own) faults.push(`${file} -> ${spec}`);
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

/**
 * The circles of files that import each other, each as its files in order of name: a file in a
 * circle can be read only after itself. Every import counts, a type's or a lazy one's too.
 */
function circles(files: ReadonlyMap<string, string>): string[][] {
  const resolve = (target: string): string | undefined =>
    [target, `${target}.ts`, `${target}/index.ts`, `${target}.mjs`, `${target}.js`].find((path) => files.has(path));
  const imports = new Map<string, string[]>();
  for (const [file, source] of files) {
    const reached = specifiers(source)
      .filter((spec) => spec.startsWith('.'))
      .map((spec) => resolve(posix.normalize(posix.join(posix.dirname(file), spec))))
      .filter((path): path is string => path !== undefined);
    imports.set(file, reached);
  }
  // Tarjan's strongly connected components, without recursion so a long chain cannot overflow.
  const index = new Map<string, number>();
  const low = new Map<string, number>();
  const stack: string[] = [];
  const onStack = new Set<string>();
  const found: string[][] = [];
  for (const root of imports.keys()) {
    if (index.has(root)) continue;
    const walk: { file: string; next: number }[] = [{ file: root, next: 0 }];
    index.set(root, index.size);
    low.set(root, index.get(root)!);
    stack.push(root);
    onStack.add(root);
    while (walk.length > 0) {
      const top = walk[walk.length - 1];
      const targets = imports.get(top.file)!;
      if (top.next < targets.length) {
        const target = targets[top.next++];
        if (!index.has(target)) {
          index.set(target, index.size);
          low.set(target, index.get(target)!);
          stack.push(target);
          onStack.add(target);
          walk.push({ file: target, next: 0 });
        } else if (onStack.has(target)) {
          low.set(top.file, Math.min(low.get(top.file)!, index.get(target)!));
        }
        continue;
      }
      walk.pop();
      if (walk.length > 0) {
        const parent = walk[walk.length - 1].file;
        low.set(parent, Math.min(low.get(parent)!, low.get(top.file)!));
      }
      if (low.get(top.file) !== index.get(top.file)) continue;
      const circle: string[] = [];
      let member: string;
      do {
        member = stack.pop()!;
        onStack.delete(member);
        circle.push(member);
      } while (member !== top.file);
      if (circle.length > 1 || targets.includes(top.file)) found.push(circle.sort());
    }
  }
  return found;
}

describe('the floors of web/', () => {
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
    ['a page on the floors below it', 'web/sale/page/p.ts', `import { CartService } from '../../sale-core';`, false],
    ['the sale core on the sale screen above it', 'web/sale-core/c.ts', `import { SalePage } from '../sale/page';`, true],
    ['the sign-in on the frame', 'web/access/login/w.ts', `import { warmupCode } from '../../frame/app.routes';`, true],
    ['a sub-folder of the frame counted as the frame', 'web/sale/page/p.ts', `import { FontScaleService } from '../../frame/theme/font-scale-service';`, true],
    ['the frame on the pages below it', 'web/frame/theme/t.ts', `import { SalePage } from '../../sale/page';`, false],
    ['an area beside it on its floor', 'web/payment/p.ts', `import { SalesListPage } from '../history/sales-list-page';`, true],
    ['the store beside the texts', 'web/store/s.ts', `import { toFa } from '../text';`, true],
    ['the widgets on the store below them', 'web/ui/theme/f.ts', `import { POS_STORE } from '../../store';`, false],
    ['a mock of an area above', 'web/shift/s.test.ts', `vi.mock('../sale-core/cart.service');`, true],
    ['a file at the root of web/', 'web/sync/s.test.ts', `import '../test-waits';`, true],
    ['a test on the stand-in server', 'web/sync/s.test.ts', `import { startStandIn } from '../../tools/stand-in/server';`, false],
    ['the register on the stand-in server', 'web/sync/s.ts', `import { startStandIn } from '../../tools/stand-in/server';`, true],
  ])('%s', (_case, file, source, fault) => {
    expect(layerFaults(new Map([[file, source]]))).toEqual(fault ? [expect.stringContaining(file)] : []);
  });

  it('name every area once, and only folders that are there', () => {
    const named = FLOORS.flat();
    const folders = readdirSync(join(process.cwd(), 'web')).filter((name) => statSync(join(process.cwd(), 'web', name)).isDirectory());
    expect(named.filter((area, at) => named.indexOf(area) !== at)).toEqual([]);
    expect([...named].sort()).toEqual([...folders].sort());
  });

  it('are kept by every file of the tree', () => {
    expect(layerFaults(sources('web'))).toEqual([]);
  });
});

describe('circles of files', () => {
  const tree = (entries: Record<string, string>) => new Map(Object.entries(entries));

  it.each<[string, Record<string, string>, string[][]]>([
    ['two files that import each other', { 'web/a/x.ts': `import { y } from './y';`, 'web/a/y.ts': `import { x } from './x';` }, [['web/a/x.ts', 'web/a/y.ts']]],
    ['a type closes a circle too', { 'web/a/x.ts': `import type { Y } from './y';`, 'web/a/y.ts': `import { x } from './x';` }, [['web/a/x.ts', 'web/a/y.ts']]],
    [
      'three files in a ring, and one beside it',
      {
        'web/a/x.ts': `import { y } from './y';`,
        'web/a/y.ts': `import { z } from '../b/z';`,
        'web/b/z.ts': `export { x } from '../a/x';`,
        'web/b/w.ts': `import { z } from './z';`,
      },
      [['web/a/x.ts', 'web/a/y.ts', 'web/b/z.ts']],
    ],
    ['a file on its own folder\'s index', { 'web/a/index.ts': `export * from './x';`, 'web/a/x.ts': `import { y } from '.';` }, [['web/a/index.ts', 'web/a/x.ts']]],
    ['a file on itself', { 'web/a/x.ts': `import { x } from './x';` }, [['web/a/x.ts']]],
    ['a chain', { 'web/a/x.ts': `import { y } from './y';`, 'web/a/y.ts': `import { z } from './z';`, 'web/a/z.ts': `import { Injectable } from '@angular/core';` }, []],
    ['two files on a third', { 'web/a/x.ts': `import { z } from './z';`, 'web/a/y.ts': `import { z } from './z';`, 'web/a/z.ts': '' }, []],
    ['a template beside its file', { 'web/a/x.ts': `@Component({ templateUrl: './x.html' })` }, []],
  ])('%s', (_case, entries, expected) => {
    expect(circles(tree(entries))).toEqual(expected);
  });

  it('are none in the tree', () => {
    expect(circles(sources('web'))).toEqual([]);
  });
});
