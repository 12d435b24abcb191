// The browser-test harness itself: the loopback web server's fallback rules and the optional stand-in server.
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { serveStatic, startHarness, type StaticServer } from './harness';

/** A raw GET that keeps the path as written (fetch would normalise "/../"). */
function get(
  server: StaticServer,
  path: string,
): Promise<{ status: number; type: string; headers: Record<string, unknown>; body: string }> {
  return new Promise((ok, fail) => {
    request({ host: '127.0.0.1', port: server.port, path }, (res) => {
      let body = '';
      res.setEncoding('utf8').on('data', (c) => (body += c));
      res.on('end', () => ok({ status: res.statusCode ?? 0, type: String(res.headers['content-type']), headers: res.headers, body }));
    })
      .on('error', fail)
      .end();
  });
}

describe('static server', () => {
  let parent: string;
  let server: StaticServer;
  before(async () => {
    parent = mkdtempSync(join(tmpdir(), 'harness-'));
    const dir = join(parent, 'site');
    mkdirSync(join(dir, 'fonts'), { recursive: true });
    writeFileSync(join(dir, 'index.html'), '<p>start</p>');
    writeFileSync(join(dir, 'fonts/a.woff2'), 'font');
    writeFileSync(join(parent, 'outside.txt'), 'secret');
    server = await serveStatic(dir, { headers: { 'X-Test': '1' } });
  });
  after(async () => {
    await server.close();
    rmSync(parent, { recursive: true, force: true });
  });

  it('listens on loopback only', () => {
    assert.match(server.url, /^http:\/\/127\.0\.0\.1:\d+$/);
  });

  const cases: Array<[string, number, string]> = [
    ['/fonts/a.woff2', 200, 'font'],
    ['/sales/12', 200, '<p>start</p>'],
    ['/', 200, '<p>start</p>'],
    ['/missing.js', 404, 'not found'],
    // Nothing outside the served directory is ever answered.
    ['/../outside.txt', 404, 'not found'],
    ['/%2e%2e/outside.txt', 404, 'not found'],
    ['/..%2foutside.txt', 403, ''],
  ];
  for (const [path, status, body] of cases) {
    it(`answers ${path} with ${status}`, async () => {
      const res = await get(server, path);
      assert.equal(res.status, status);
      assert.equal(res.body, body);
    });
  }

  it('sends the content type and extra headers, and records the paths', async () => {
    const res = await get(server, '/fonts/a.woff2');
    assert.equal(res.type, 'font/woff2');
    assert.equal(res.headers['x-test'], '1');
    assert.ok(server.requests.includes('/fonts/a.woff2'));
  });
});

describe('harness', () => {
  it('starts the stand-in server on request and stops it on close', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'harness-'));
    writeFileSync(join(dir, 'index.html'), '<!doctype html><html><head></head><body><p id="x">start</p></body></html>');
    const harness = await startHarness({ root: dir, standIn: true });
    try {
      const page = await harness.open('/anywhere');
      assert.equal(await page.textContent('#x'), 'start');
      const res = await fetch(`${harness.standIn!.url}/api/v1/zimbrel/device/me`);
      assert.equal(res.status, 401);
    } finally {
      await harness.close();
      rmSync(dir, { recursive: true, force: true });
    }
    await assert.rejects(fetch(`${harness.standIn!.url}/api/v1/zimbrel/device/me`));
  });
});
