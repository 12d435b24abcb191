// Desktop updates against the real host: the test build of the host copied into the profile, a
// local HTTPS server publishing the manifest and a payload signed with a key made here. The
// payload is a wrapper that notes how it was started and runs a kept copy of the host, so the
// restart after the install shows which file came back.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, chmodSync, existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { createServer, type Server } from 'node:https';
import type { AddressInfo } from 'node:net';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { makeSelfSignedCert } from '../../tools/stand-in/tls';
import { appOrigin, hostCopyDir, makeProfile, startHost, testHostBinary, type DesktopHost } from './harness';

const BANNER = 'app-desktop-update-banner .update-banner';
const INSTALL_UNSIGNED = 'فایل دریافت‌شده امضای معتبر این نسخه را نداشت و نصب نشد؛ برنامه تغییری نکرد.';
// The first check runs 20 s after the page starts.
const CHECK_WAIT_MS = 45_000;

const sha256 = (bytes: Buffer | string) => createHash('sha256').update(bytes).digest('hex');

/** What the server publishes; the test changes it between checks. */
interface Published {
  version: string;
  /** The bytes the signature covers. */
  signed: string;
  /** The bytes served for the payload. */
  served: string;
  signature: string;
}

async function until<T>(what: string, timeoutMs: number, probe: () => T | undefined | false): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const value = probe();
    if (value !== undefined && value !== false) return value;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`timed out waiting for ${what}`);
}

function alive(pid: number): boolean {
  try {
    return !readFileSync(`/proc/${pid}/stat`, 'utf8').includes(') Z ');
  } catch {
    return false;
  }
}

describe('desktop updates', () => {
  const profile = makeProfile();
  const keys = join(profile.root, 'keys');
  const target = join(hostCopyDir(profile), 'sormelin-register');
  const kept = join(profile.root, 'kept', 'sormelin-register-test');
  const startLog = join(profile.root, 'started.log');
  const requests: string[] = [];
  let published: Published;
  let server: Server;
  let host: DesktopHost;

  // The release's version goes into the signed comment, as a release is signed.
  const sign = (bytes: string, version: string): string => {
    const file = join(keys, 'payload');
    writeFileSync(file, bytes);
    execFileSync('minisign', ['-S', '-s', join(keys, 'key.sec'), '-m', file, '-x', `${file}.minisig`, '-t', `Sormelin POS ${version}`], {
      stdio: 'ignore',
    });
    return Buffer.from(readFileSync(`${file}.minisig`)).toString('base64');
  };
  const publish = (version: string, served?: string) => {
    const signed = `#!/bin/sh\necho "$$ $0" >> '${startLog}'\nexec '${kept}' "$@"\n`;
    published = { version, signed, served: served ?? signed, signature: sign(signed, version) };
  };
  const bannerText = () => host.run<string | null>(`return document.querySelector(${JSON.stringify(BANNER)})?.textContent.trim() ?? null`);
  const filesBesideTarget = () => readdirSync(hostCopyDir(profile)).sort();

  before(async () => {
    mkdirSync(keys, { recursive: true });
    execFileSync('minisign', ['-G', '-W', '-p', join(keys, 'key.pub'), '-s', join(keys, 'key.sec')], { stdio: 'ignore' });
    mkdirSync(join(profile.root, 'kept'), { recursive: true });
    copyFileSync(testHostBinary, kept);
    chmodSync(kept, 0o755);
    publish('1.1.6');

    const tls = makeSelfSignedCert();
    writeFileSync(join(keys, 'ca.pem'), tls.cert);
    server = createServer({ key: tls.key, cert: tls.cert }, (request, response) => {
      requests.push(request.url ?? '');
      if (request.url === '/desktop/latest.json') {
        response.setHeader('content-type', 'application/json');
        response.end(
          JSON.stringify({
            version: published.version,
            notes: 'test release',
            platforms: { 'linux-x86_64': { url: `https://127.0.0.1:${port()}/desktop/payload`, signature: published.signature } },
          }),
        );
      } else if (request.url === '/desktop/payload') {
        response.end(published.served);
      } else {
        response.statusCode = 404;
        response.end();
      }
    });
    await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
    const port = () => (server.address() as AddressInfo).port;

    host = await startHost({
      profile,
      hostCopy: { program: testHostBinary },
      env: {
        SORMELIN_TEST_UPDATE_ENDPOINT: `https://127.0.0.1:${port()}/desktop/latest.json`,
        SORMELIN_TEST_UPDATE_PUBKEY: readFileSync(join(keys, 'key.pub')).toString('base64'),
        SORMELIN_TEST_UPDATE_CA_FILE: join(keys, 'ca.pem'),
      },
    });
  });

  after(async () => {
    // The restarted program is ended by the id its wrapper wrote, if it still runs.
    if (existsSync(startLog)) {
      for (const line of readFileSync(startLog, 'utf8').trim().split('\n')) {
        const pid = Number(line.split(' ')[0]);
        if (pid && alive(pid) && readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('sormelin-register-test')) {
          process.kill(pid, 'SIGKILL');
        }
      }
    }
    await host?.stop();
    server?.close();
  });

  test('the same version as the running one offers nothing', async () => {
    await until('the first check', CHECK_WAIT_MS, () => requests.includes('/desktop/latest.json'));
    // A check of our own answers after the page's, so the page has seen its answer by then.
    assert.deepEqual(await host.invoke('plugin:updater|check', {}), { ok: true, value: null });
    assert.equal(await bannerText(), null);
  });

  test('a newer version is offered; a payload that does not match its signature is refused and nothing changes', async () => {
    const original = sha256(readFileSync(target));
    publish('1.1.7', '#!/bin/sh\necho tampered\n');
    await host.navigate(`${appOrigin}/`);
    const text = await host.waitFor<string>(
      `return document.querySelector(${JSON.stringify(BANNER)})?.textContent.trim() || null`,
      CHECK_WAIT_MS,
    );
    assert.match(text, /^نسخهٔ تازهٔ برنامه \(۱\.۱\.۷\) آماده است\./);

    await host.click(`${BANNER} button`);
    const error = await host.waitFor<string>(
      `return document.querySelector(${JSON.stringify(`${BANNER} .update-banner__error`)})?.textContent || null`,
      30_000,
    );
    assert.equal(error, INSTALL_UNSIGNED);
    assert.ok(requests.includes('/desktop/payload'));
    assert.equal(sha256(readFileSync(target)), original);
    assert.deepEqual(filesBesideTarget(), ['sormelin-register']);
    assert.equal(await host.run<string>(`return document.querySelector(${JSON.stringify(`${BANNER} button`)}).textContent.trim()`), 'نصب و راهاندازی دوباره');
  });

  test('the signed payload replaces the program, which starts again from the installed file', async () => {
    const [running] = host.hostPids();
    assert.ok(running);
    publish('1.1.7');
    await host.click(`${BANNER} button`);

    const line = await until('the installed program to start', 30_000, () =>
      existsSync(startLog) ? readFileSync(startLog, 'utf8').trim() || undefined : undefined,
    );
    const [pid, startedAs] = line.split(' ');
    assert.equal(startedAs, target);
    assert.equal(sha256(readFileSync(target)), sha256(published.signed));
    assert.equal(readFileSync(target, 'utf8'), published.signed);
    assert.deepEqual(filesBesideTarget(), ['sormelin-register']);
    await until('the old program to end', 15_000, () => !alive(running!));
    assert.ok(alive(Number(pid)), 'the successor runs');
  });
});
