// What `make run` puts together, through the real host: the stand-in card bridge its build places
// beside the register, and a second `make run` (tools/run.sh) while the register runs.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { repoRoot, startHost, type DesktopHost } from './harness';

/** Runs tools/run.sh to its end with the host's display, bus and folders. */
function runScript(host: DesktopHost, env: Record<string, string>): Promise<{ code: number | null; stdout: string; stderr: string }> {
  const own: NodeJS.ProcessEnv = { ...host.env, ...env };
  delete own['SORMELIN_TEST_AUTOMATION'];
  const child = spawn('bash', [join(repoRoot, 'tools/run.sh')], { env: own, stdio: ['ignore', 'pipe', 'pipe'] });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (d) => (stdout += d));
  child.stderr.on('data', (d) => (stderr += d));
  return new Promise((ok) => child.once('close', (code) => ok({ code, stdout, stderr })));
}

describe('make run', () => {
  let host: DesktopHost;
  const shopDir = mkdtempSync(join(tmpdir(), 'make-run-shop-'));

  before(async () => {
    const placed = spawnSync('make', ['--no-print-directory', 'stand-in-bridge'], { cwd: repoRoot, encoding: 'utf8' });
    assert.equal(placed.status, 0, placed.stderr);
    host = await startHost();
  });
  after(async () => {
    await host?.stop();
    rmSync(shopDir, { recursive: true, force: true });
  });

  test('the stand-in bridge it places beside the register answers a probe and approves a 10,000 rial sale', async () => {
    assert.ok(existsSync(join(repoRoot, 'build/host/main/pos-bridge/SormelinPosBridge')));
    assert.deepEqual(await host.invoke('card_reader_probe', {}), { ok: true, value: { outcome: 'approved' } });

    const payload = {
      settings: {
        provider: 6,
        kind: 'lan',
        ip: '127.0.0.1',
        port: 18500,
        serialPort: null,
        comNumber: 0,
        timeoutMs: 120_000,
        simulatorScenario: 'SuccessfulPayment',
      },
      request: { amount: 10_000, orderId: '0123456789abcdef0123', description: 'صندوق ۱' },
    };
    const sale = await host.invoke('card_reader_sale', { payload });
    assert.equal(sale.ok, true, JSON.stringify(sale));
    const reply = (sale as { value: Record<string, string> }).value;
    assert.equal(reply['outcome'], 'approved', JSON.stringify(reply));
    assert.equal(reply['paidAmount'], '10000');
    assert.match(reply['referenceNumber']!, /^\d{12}$/);
    assert.match(reply['traceNumber']!, /^\d{6}$/);
    assert.ok(reply['terminalId']);
  });

  test('a second run while the register runs hands over to it without starting a stand-in server', async () => {
    const state = join(shopDir, 'demo-shop.json');
    const second = await runScript(host, { STAND_IN_STATE: state, STAND_IN_PORT: '0' });
    assert.equal(second.code, 0, second.stderr);
    assert.match(second.stdout, /running already/);
    assert.doesNotMatch(second.stdout, /Stand-in server listening/);
    assert.deepEqual(readdirSync(shopDir), [], 'a stand-in server started on the demo shop');
    assert.equal(await host.run('return document.location.origin'), 'app://localhost');
  });
});
