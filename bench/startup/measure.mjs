// Time from process start to the first load of the start page, for the register and for the floor
// program, each run on a fresh profile. The two run in pairs, one straight after the other and in
// turns first, so that each pair meets the same machine; the verdict is the median of the pairs'
// ratios, which fails above 1.5x.
//
// On a loaded machine single runs spread by a factor of three and more, so the benchmark takes
// some fifteen pairs and prints the spread of each program and of the ratios beside the median. A
// run that does not report its first load within its time is counted, and its pair is run again,
// up to as many retries as pairs asked for; when too few pairs came through for a median the
// benchmark says so and fails rather than judge on what is left.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { at, Verdicts } from '../figures.mjs';

const [host, floor, runsArg] = process.argv.slice(2);
const pairs = Number(runsArg ?? 15);
const runTimeoutMs = Number(process.env.RUN_TIMEOUT_MS ?? 60_000);
const target = 1.5;
const verdicts = new Verdicts();

/** Milliseconds to the first load, or null when the program did not report it within its time. */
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
    let elapsed = null;
    const timer = setTimeout(() => child.kill('SIGKILL'), runTimeoutMs);
    child.on('error', (e) => {
      clearTimeout(timer);
      rmSync(root, { recursive: true, force: true });
      reject(e);
    });
    child.stdout.on('data', (d) => {
      out += d;
      if (elapsed === null && out.includes('first-load')) {
        elapsed = Number(process.hrtime.bigint() - started) / 1e6;
        child.kill('SIGTERM');
      }
    });
    child.on('close', () => {
      clearTimeout(timer);
      rmSync(root, { recursive: true, force: true });
      resolve(elapsed);
    });
  });
}

const programs = {
  register: () => once(host, { SORMELIN_BENCH_FIRST_LOAD: '1' }),
  floor: () => once(floor, {}),
};
const times = { register: [], floor: [] };
const missed = { register: 0, floor: 0 };
const ratios = [];

try {
  // Warm the file cache.
  await programs.register();
  await programs.floor();
  let attempts = 0;
  while (ratios.length < pairs && attempts < 2 * pairs) {
    const order = attempts % 2 === 0 ? ['register', 'floor'] : ['floor', 'register'];
    attempts++;
    const got = {};
    for (const name of order) {
      got[name] = await programs[name]();
      if (got[name] === null) missed[name]++;
    }
    if (got.register === null || got.floor === null) continue;
    times.register.push(got.register);
    times.floor.push(got.floor);
    ratios.push(got.register / got.floor);
  }
} catch (e) {
  console.error(`startup: a program could not be started: ${e.message}`);
  process.exit(1);
}

const ms = (values, q) => at(values, q).toFixed(0);
const spreadOf = (values) =>
  `median ${ms(values, 0.5)} ms, quartiles ${ms(values, 0.25)} and ${ms(values, 0.75)} ms, ${Math.min(...values).toFixed(0)} to ${Math.max(...values).toFixed(0)} ms`;
const late = `${missed.register} register and ${missed.floor} floor runs gave no first load within ${runTimeoutMs / 1000} s; their pairs were not counted`;
if (ratios.length < pairs) {
  console.log(`startup: only ${ratios.length} of ${pairs} pairs reported their first loads (target ${pairs} pairs: ${verdicts.always(false)})`);
  console.log(verdicts.machine());
  console.log(`  ${late}`);
} else {
  const ratio = at(ratios, 0.5);
  console.log(`startup: ${pairs} pairs of register and floor, each from process start to its first load`);
  console.log(verdicts.machine());
  console.log(`  register: ${spreadOf(times.register)}`);
  console.log(`  floor (a bare WebKitGTK window): ${spreadOf(times.floor)}`);
  console.log(
    `  ratio ${ratio.toFixed(2)}x, the median of the pairs' ratios (target <= ${target}x: ${verdicts.always(ratio <= target)}); ` +
      `quartiles ${at(ratios, 0.25).toFixed(2)}x and ${at(ratios, 0.75).toFixed(2)}x; ratio of the medians ${(at(times.register, 0.5) / at(times.floor, 0.5)).toFixed(2)}x`,
  );
  console.log(`  ${late}`);
}
console.log(`  register runs: ${times.register.map((t) => t.toFixed(0)).join(' ')}`);
console.log(`  floor runs:    ${times.floor.map((t) => t.toFixed(0)).join(' ')}`);
verdicts.finish();
