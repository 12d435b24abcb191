// The stand-in's shop kept in a file between runs, as `make run` keeps it: a register enrolled in
// one run finds its token, its documents and the panel's switches in the next.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, describe, test } from 'node:test';

import { DEMO_DEVICES } from '../../tools/stand-in/demo-shop';
import { startStandIn } from '../../tools/stand-in/server';
import { spawnStandIn } from '../../tools/stand-in/spawn';

const dir = mkdtempSync(join(tmpdir(), 'stand-in-shop-'));
after(() => rmSync(dir, { recursive: true, force: true }));

async function call(base: string, method: string, path: string, token: string | null, body?: unknown) {
  const headers: Record<string, string> = {};
  if (token) headers['X-Device-Token'] = token;
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  const res = await fetch(`${base}/api/v1/zimbrel/device/${path}`, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  return { status: res.status, json: (await res.json()) as any };
}

/**
 * Runs the command line until it ends, or until it says where it listens: a stand-in that starts
 * is stopped at once, and the outcome says it started.
 */
function runStandIn(args: string[]): Promise<{ started: boolean; code: number | null; stdout: string; stderr: string }> {
  const root = resolve(import.meta.dirname, '../..');
  const child = spawn(process.execPath, [join(root, 'node_modules/tsx/dist/cli.mjs'), join(root, 'tools/stand-in/main.ts'), '--json', ...args], {
    cwd: root,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stdout = '';
  let stderr = '';
  let started = false;
  child.stdout.on('data', (d) => {
    stdout += d;
    if (!started && stdout.includes('\n')) {
      started = true;
      child.kill('SIGTERM');
    }
  });
  child.stderr.on('data', (d) => (stderr += d));
  return new Promise((ok) => child.once('close', (code) => ok({ started, code, stdout, stderr })));
}

async function activate(base: string): Promise<string> {
  const res = await call(base, 'POST', 'activate', null, { code: DEMO_DEVICES.shop1.code, appVersion: '1.0.0' });
  assert.equal(res.status, 200);
  return res.json.token;
}

function partyPush(...clientUuids: string[]) {
  const arrays = ['shiftha', 'customers', 'pishFaktorha', 'faktors', 'ebtalha', 'hazineha', 'jabejaeiha', 'ghabzha', 'auditha'];
  return {
    ...Object.fromEntries(arrays.map((a) => [a, []])),
    customers: clientUuids.map((clientUuid) => ({ clientUuid, name: `مشتری ${clientUuid}`, mobile: '09120000000' })),
  };
}

describe('the stand-in keeps its shop in a file', () => {
  test('a restart finds the tokens, the documents and the switches as they were; stamps and server ids go on', async () => {
    const file = join(dir, 'restart', 'shop.json');
    const first = await startStandIn({ stateFile: file });
    assert.equal(first.shopFile?.outcome.read, 'absent');
    const token = await activate(first.url);
    const pushed = await call(first.url, 'POST', 'push', token, partyPush('cu-1'));
    const serverId = pushed.json.results[0].serverId;
    const pulled = await call(first.url, 'GET', 'pull?entity=customer', token);
    const since = pulled.json.serverTime;
    await fetch(`${first.url}/admin/devices/${DEMO_DEVICES.shop2.dastgahId}`, { method: 'PATCH', body: JSON.stringify({ disabled: true }) });
    await first.stop();

    const second = await startStandIn({ stateFile: file });
    try {
      assert.equal(second.shopFile?.outcome.read, 'restored');
      assert.equal((await call(second.url, 'GET', 'me', token)).status, 200);
      assert.equal(second.shop.deviceById(DEMO_DEVICES.shop2.dastgahId)!.disabled, true);
      const again = await call(second.url, 'POST', 'push', token, partyPush('cu-1', 'cu-2'));
      assert.deepEqual(
        again.json.results.map((r: any) => [r.clientUuid, r.status]),
        [['cu-1', 'duplicate'], ['cu-2', 'ok']],
      );
      assert.equal(again.json.results[0].serverId, serverId);
      assert.notEqual(again.json.results[1].serverId, serverId);
      // What changed before the restart is not sent again; what changed after it is.
      const later = await call(second.url, 'GET', `pull?entity=customer&since=${encodeURIComponent(since)}`, token);
      assert.deepEqual(later.json.items.map((p: any) => p.clientUuid), ['cu-2']);

      // A reset is kept too: the next run starts from the new demo shop.
      second.reset();
    } finally {
      await second.stop();
    }
    const third = await startStandIn({ stateFile: file });
    try {
      assert.equal((await call(third.url, 'GET', 'me', token)).status, 401);
    } finally {
      await third.stop();
    }
  });

  test('a file that is not a saved shop is kept aside, never overwritten, and a new demo shop starts', async () => {
    const file = join(dir, 'unreadable.json');
    writeFileSync(file, '{"format": "something else"}');
    const srv = await startStandIn({ stateFile: file });
    try {
      const outcome = srv.shopFile!.outcome;
      assert.equal(outcome.read, 'unreadable');
      if (outcome.read !== 'unreadable') return;
      assert.equal(readFileSync(outcome.keptAs, 'utf8'), '{"format": "something else"}');
      assert.ok(existsSync(file));
      await activate(srv.url);
    } finally {
      await srv.stop();
    }
  });

  test('the command line keeps the shop with --state across a stop by signal', async () => {
    const file = join(dir, 'child.json');
    const first = await spawnStandIn(['--state', file]);
    let token: string;
    try {
      token = await activate(first.url);
    } finally {
      await first.stop();
    }
    const second = await spawnStandIn(['--state', file]);
    try {
      assert.equal((await call(second.url, 'GET', 'me', token)).status, 200);
    } finally {
      await second.stop();
    }
  });

  test('a second stand-in on a held shop file refuses with one line and leaves the shop of the first as it is', async () => {
    const file = join(dir, 'held', 'shop.json');
    const first = await startStandIn({ stateFile: file });
    try {
      const token = await activate(first.url);
      const saved = readFileSync(file, 'utf8');
      const second = await runStandIn(['--state', file]);
      assert.equal(second.started, false, 'the second stand-in started on the held file');
      assert.notEqual(second.code, 0);
      assert.equal(second.stdout, '');
      const lines = second.stderr.trim().split('\n');
      assert.equal(lines.length, 1, second.stderr);
      assert.ok(lines[0]!.includes(file) && lines[0]!.includes(`process ${process.pid}`), lines[0]);

      assert.equal(readFileSync(file, 'utf8'), saved);
      assert.deepEqual(readdirSync(join(dir, 'held')).filter((name) => name.includes('unreadable')), []);
      assert.equal((await call(first.url, 'GET', 'me', token)).status, 200);
      // The first one goes on keeping its shop, and a later run finds the token.
      await call(first.url, 'POST', 'push', token, partyPush('cu-held'));
      await first.stop();
      const next = await startStandIn({ stateFile: file });
      try {
        assert.equal((await call(next.url, 'GET', 'me', token)).status, 200);
      } finally {
        await next.stop();
      }
    } finally {
      await first.stop();
    }
  });

  test('a start removes the temporary file a write cut short left behind, and only that', async () => {
    const folder = join(dir, 'leftover');
    mkdirSync(folder, { recursive: true });
    const file = join(folder, 'shop.json');
    const leftovers = [`shop.json.4242.tmp`, `shop.json.7.tmp`];
    for (const name of [...leftovers, 'other.json.4242.tmp', 'shop.json.notes']) writeFileSync(join(folder, name), '{"half": ');
    const srv = await startStandIn({ stateFile: file });
    try {
      const names = readdirSync(folder);
      for (const name of leftovers) assert.ok(!names.includes(name), name);
      assert.ok(names.includes('other.json.4242.tmp') && names.includes('shop.json.notes'), names.join(' '));
      assert.equal(srv.shopFile?.outcome.read, 'absent');
    } finally {
      await srv.stop();
    }
  });
});
