// The register in a plain browser calls the stand-in server from another origin: the preflight for
// the device token header and JSON bodies must pass, and the answers must be readable by the page.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { type Harness, startHarness } from './harness';

describe('stand-in server from a page of another origin', () => {
  let harness: Harness;
  let dir: string;

  before(async () => {
    dir = mkdtempSync(join(tmpdir(), 'stand-in-cors-'));
    writeFileSync(join(dir, 'index.html'), '<!doctype html><html><head></head><body></body></html>');
    harness = await startHarness({ root: dir, standIn: true });
  });
  after(async () => {
    await harness.close();
    rmSync(dir, { recursive: true, force: true });
  });

  it('activates, then calls with the token header and reads JSON and binary answers', async () => {
    const page = await harness.open('/');
    const api = `${harness.standIn!.url}/api/v1/zimbrel/device`;
    const result = await page.evaluate(async (base) => {
      const activation = await fetch(`${base}/activate`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ code: 'SORM-2025-DEV1', appVersion: '1.0.0' }),
      });
      const { token } = await activation.json();
      const headers = { 'X-Device-Token': token, 'Content-Type': 'application/json' };
      const me = await fetch(`${base}/me`, { headers });
      const tz = await fetch(`${base}/tanzimat`, { method: 'PUT', headers, body: JSON.stringify({ tanzimat: { tozihat: false } }) });
      const logo = await fetch(`${base}/company-logo`, { headers });
      const refused = await fetch(`${base}/me`, { headers: { 'X-Device-Token': 'wrong' } });
      return {
        activation: activation.status,
        me: [me.status, (await me.json()).dastgah.name],
        tz: [tz.status, await tz.json()],
        logo: [logo.status, (await logo.blob()).type],
        refused: [refused.status, (await refused.json()).message.length > 0],
      };
    }, api);
    assert.deepEqual(result, {
      activation: 200,
      me: [200, 'صندوق ۱'],
      tz: [200, { tanzimat: { tozihat: false } }],
      logo: [200, 'image/png'],
      refused: [401, true],
    });
  });
});
