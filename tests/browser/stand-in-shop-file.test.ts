// The stand-in's shop kept in a file between runs, as `make run` keeps it: a register enrolled in
// one run finds its token, its documents and the panel's switches in the next.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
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
});
