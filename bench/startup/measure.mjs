// Median time from process start to the first load of the start page, for the register and for
// the floor program, each run on a fresh profile; prints both and their ratio, and fails above 1.5x.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { Verdicts } from '../figures.mjs';

const [host, floor, runsArg] = process.argv.slice(2);
const runs = Number(runsArg ?? 7);
const verdicts = new Verdicts();

function once(binary, env) {
  return new Promise((resolve, reject) => {
    const root = mkdtempSync(join(tmpdir(), 'sormelin-bench-'));
    const dirs = { HOME: 'home', XDG_DATA_HOME: 'data', XDG_CACHE_HOME: 'cache', XDG_CONFIG_HOME: 'config', XDG_RUNTIME_DIR: 'run' };
    const childEnv = { ...process.env, ...env, NO_AT_BRIDGE: '1', GTK_A11Y: 'none' };
    for (const [key, dir] of Object.entries(dirs)) {
      mkdirSync(join(root, dir), { mode: 0o700 });
      childEnv[key] = join(root, dir);
    }
    const started = process.hrtime.bigint();
    const child = spawn(binary, [], { env: childEnv, stdio: ['ignore', 'pipe', 'ignore'] });
    let out = '';
    let elapsed;
    const timer = setTimeout(() => child.kill('SIGKILL'), 30_000);
    child.stdout.on('data', (d) => {
      out += d;
      if (elapsed === undefined && out.includes('first-load')) {
        elapsed = Number(process.hrtime.bigint() - started) / 1e6;
        child.kill('SIGTERM');
      }
    });
    child.on('close', () => {
      clearTimeout(timer);
      rmSync(root, { recursive: true, force: true });
      elapsed === undefined ? reject(new Error(`${binary} never reported its first load`)) : resolve(elapsed);
    });
  });
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const times = { host: [], floor: [] };
await once(host, { SORMELIN_BENCH_FIRST_LOAD: '1' }); // warm the file cache
await once(floor, {});
for (let i = 0; i < runs; i++) {
  times.host.push(await once(host, { SORMELIN_BENCH_FIRST_LOAD: '1' }));
  times.floor.push(await once(floor, {}));
}
const h = median(times.host);
const f = median(times.floor);
const target = 1.5;
console.log(
  `startup: register ${h.toFixed(0)} ms, floor ${f.toFixed(0)} ms (median of ${runs}), ratio ${(h / f).toFixed(2)}x (target <= ${target}x: ${verdicts.always(h / f <= target)})`,
);
console.log(verdicts.machine());
console.log(`  register runs: ${times.host.map((t) => t.toFixed(0)).join(' ')}`);
console.log(`  floor runs:    ${times.floor.map((t) => t.toFixed(0)).join(' ')}`);
verdicts.finish();
