// The stand-in server ends with whatever started it, however that ended: `make run` (tools/run.sh)
// and a test process that started it through spawnStandIn, each killed with SIGKILL, which no
// trap sees. And `make run-fresh` while the register runs refuses before it builds anything, and fails.
import assert from 'node:assert/strict';
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, describe, test } from 'node:test';

const root = resolve(import.meta.dirname, '../..');
const dir = mkdtempSync(join(tmpdir(), 'make-run-stand-in-'));
after(() => rmSync(dir, { recursive: true, force: true }));

/** Folders of their own for a run, so that nothing of this machine's demo or register is touched. */
function ownFolders(name: string): NodeJS.ProcessEnv {
  const base = join(dir, name);
  const env: NodeJS.ProcessEnv = { ...process.env, STAND_IN_PORT: '0' };
  // The make a newcomer types is no sub-make of the one running these tests (`make test`).
  for (const key of ['MAKELEVEL', 'MAKEFLAGS', 'MFLAGS']) delete env[key];
  for (const [key, folder] of [
    ['HOME', 'home'],
    ['XDG_DATA_HOME', 'data'],
    ['XDG_CACHE_HOME', 'cache'],
    ['XDG_RUNTIME_DIR', 'run'],
  ] as const) {
    mkdirSync(join(base, folder), { recursive: true, mode: 0o700 });
    env[key] = join(base, folder);
  }
  return env;
}

/** Starts a process and resolves once its standard output holds `ready`, with what it printed so far. */
function startUntil(child: ChildProcess, ready: string): Promise<string> {
  let out = '';
  return new Promise((ok, fail) => {
    child.stdout!.on('data', (d) => {
      out += d;
      if (out.includes(ready)) ok(out);
    });
    child.stderr?.on('data', (d) => (out += d));
    child.once('exit', (code) => fail(new Error(`ended with ${code} before it was ready: ${out}`)));
  });
}

/**
 * tools/run.sh in a copy of the repository's layout without a built register: it starts the
 * stand-in server on the demo shop and then waits for it, as it does beside a running register.
 */
function runScriptWithoutRegister(state: string): ChildProcess {
  const copy = mkdtempSync(join(dir, 'checkout-'));
  mkdirSync(join(copy, 'tools'), { recursive: true });
  copyFileSync(join(root, 'tools/run.sh'), join(copy, 'tools/run.sh'));
  for (const path of ['tools/stand-in', 'node_modules', 'package.json', 'tsconfig.json']) {
    symlinkSync(join(root, path), join(copy, path));
  }
  return spawn('bash', [join(copy, 'tools/run.sh')], { env: { ...ownFolders('run-script'), STAND_IN_STATE: state }, stdio: ['ignore', 'pipe', 'pipe'] });
}

/** A test process that starts a stand-in through spawnStandIn and goes on running. */
function testProcessWithStandIn(state: string): ChildProcess {
  const code = `require(${JSON.stringify(join(root, 'tools/stand-in/spawn.ts'))})
    .spawnStandIn(['--state', ${JSON.stringify(state)}])
    .then((srv) => console.log('listening on ' + srv.url));`;
  return spawn(process.execPath, ['--import', 'tsx', '-e', code], { cwd: root, stdio: ['ignore', 'pipe', 'pipe'] });
}

const alive = (pid: number) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

async function gone(pid: number, withinMs: number): Promise<boolean> {
  const deadline = Date.now() + withinMs;
  while (alive(pid)) {
    if (Date.now() > deadline) return false;
    await new Promise((r) => setTimeout(r, 100));
  }
  return true;
}

describe('the stand-in server ends with the process that started it', () => {
  const runners = [
    { name: 'make run (tools/run.sh)', start: runScriptWithoutRegister, ready: 'Admin:' },
    { name: 'a test process through spawnStandIn', start: testProcessWithStandIn, ready: 'listening on' },
  ];
  for (const runner of runners) {
    test(`${runner.name} killed with SIGKILL takes the server with it and frees the shop file`, async () => {
      const state = join(dir, runner.name.replace(/\W+/g, '-'), 'shop.json');
      const child = runner.start(state);
      let server = 0;
      try {
        await startUntil(child, runner.ready);
        server = Number(readFileSync(`${state}.lock`, 'utf8'));
        assert.ok(server > 0 && server !== child.pid && alive(server), `the lock names no live server: ${server}`);
        child.kill('SIGKILL');
        assert.ok(await gone(server, 10_000), `the stand-in server ${server} still runs after its runner was killed`);
        const lock = spawnSync('flock', ['--nonblock', '--exclusive', `${state}.lock`, 'true']);
        assert.equal(lock.status, 0, 'the shop file is still locked');
      } finally {
        child.kill('SIGKILL');
        if (server && alive(server)) process.kill(server, 'SIGKILL');
      }
    });
  }
});

describe("the README's first run", () => {
  test('names the enrolment fields the register shows, and the terminal lines and values make run prints', async () => {
    const readme = readFileSync(join(root, 'README.md'), 'utf8');
    const paragraph = readme.split('\n\n').find((text) => text.includes('«آدرس سرور»'));
    assert.ok(paragraph, 'the README says nothing of the enrolment');
    const page = readFileSync(join(root, 'web/sync/activation-page.ts'), 'utf8');
    for (const [, field] of paragraph.matchAll(/«([^»]+)»/g)) assert.ok(page.includes(field!), `the enrolment page has no «${field}»`);

    const child = runScriptWithoutRegister(join(dir, 'first-run', 'shop.json'));
    try {
      const printed = await startUntil(child, 'Admin:');
      // Every terminal line, code and PIN the README quotes, the address but for its port.
      const quoted = [...paragraph.replace(/\s+/g, ' ').matchAll(/`([^`]+)`/g)].map((m) => m[1]!);
      const address = /Server address for the register: (\S+)/.exec(printed)?.[1];
      assert.match(address ?? '', /^http:\/\/127\.0\.0\.1:\d+$/, printed);
      for (const text of quoted.filter((q) => !q.startsWith('http') && q !== 'make run')) {
        assert.ok(printed.includes(text), `make run does not print \`${text}\`:\n${printed}`);
      }
    } finally {
      child.kill('SIGKILL');
    }
  });
});

describe('make run-fresh', () => {
  test('while the register runs refuses before it builds anything, saying why, and fails', async () => {
    const env = ownFolders('run-fresh');
    // The register holds this lock while it runs; here one process takes it and keeps it until killed.
    const lock = join(env['XDG_RUNTIME_DIR']!, 'example.zimbrel.SormelinPos.lock');
    const holder = spawn('bash', ['-c', 'exec 9>"$1" && flock --exclusive 9 && echo held && exec sleep 600', 'hold', lock], {
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    try {
      await startUntil(holder, 'held');
      const run = spawnSync('make', ['run-fresh'], { cwd: root, env, encoding: 'utf8' });
      assert.notEqual(run.status, 0, 'a refused fresh start exited as a success');
      assert.equal(run.stdout, '');
      // The script's one line, and make's own naming the target that failed.
      const [why, ...rest] = run.stderr.split('\n').filter(Boolean);
      assert.equal(why, 'The register is running: close it, then start afresh again.');
      assert.equal(rest.length, 1, run.stderr);
      assert.match(rest[0]!, /^make: \*\*\* \[Makefile:\d+: run-fresh\] Error 1$/);
    } finally {
      holder.kill('SIGKILL');
    }
  });
});
