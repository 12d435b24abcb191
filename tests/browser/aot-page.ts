// Builds a test page around app components the way the app build does: compiled ahead of time by
// the Angular compiler (templates and styles inlined), bundled with esbuild, served from a folder.
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { basename, join, relative } from 'node:path';

import { build } from 'esbuild';

import { REPO_ROOT } from './harness';

export interface AotPage {
  /** The folder to serve: index.html and page.js. */
  readonly dir: string;
  remove(): void;
}

/**
 * Compiles `entry` (a .ts file of the repository that bootstraps its own component) into a page
 * whose body holds the element `selector`.
 */
export async function buildAotPage(entry: string, selector: string): Promise<AotPage> {
  // Inside the repository, so the compiled files find its node_modules.
  const root = join(REPO_ROOT, 'test-results');
  mkdirSync(root, { recursive: true });
  const work = mkdtempSync(join(root, 'aot-page-'));
  const out = join(work, 'out');
  const site = join(work, 'site');
  const tsconfig = join(work, 'tsconfig.json');
  writeFileSync(
    tsconfig,
    JSON.stringify({
      extends: join(REPO_ROOT, 'tsconfig.json'),
      compilerOptions: { outDir: out, rootDir: REPO_ROOT, types: [], sourceMap: false },
      files: [entry],
    }),
  );
  const ngc = spawnSync(join(REPO_ROOT, 'node_modules/.bin/ngc'), ['-p', tsconfig], { cwd: REPO_ROOT, encoding: 'utf8' });
  if (ngc.status !== 0) throw new Error(`ngc failed (exit ${ngc.status}):\n${ngc.stdout}${ngc.stderr}`);
  const compiled = join(out, relative(REPO_ROOT, entry).replace(/\.ts$/, '.js'));
  await build({
    entryPoints: [compiled],
    bundle: true,
    format: 'esm',
    target: 'es2022',
    outfile: join(site, 'page.js'),
    logLevel: 'error',
  });
  writeFileSync(
    join(site, 'index.html'),
    `<!doctype html><html lang="fa" dir="rtl"><head><meta charset="utf-8">` +
      `<meta name="viewport" content="width=device-width, initial-scale=1"><title>${basename(entry)}</title></head>` +
      `<body><${selector}></${selector}><script type="module" src="/page.js"></script></body></html>`,
  );
  return { dir: site, remove: () => rmSync(work, { recursive: true, force: true }) };
}
