// The web UI reaches the host's platform commands through the permission set: permitted commands
// answer, refused ones give their exact texts, the page's fetches to other origins go through the
// host's HTTP facility, new-window links go to the URL opener, and a restart starts a new host.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import {
  chmodSync,
  existsSync,
  mkdirSync,
  readdirSync,
  readFileSync,
  realpathSync,
  rmSync,
  statSync,
  writeFileSync,
} from 'node:fs';
import { createServer, type IncomingMessage, type Server } from 'node:http';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  appOrigin,
  hostBinary,
  makeProfile,
  startHost,
  type DesktopHost,
  type Profile,
} from './harness';

const vendor = 'https://zimbrel.example';
const acl = (name: string) => `Command ${name} not allowed by ACL`;
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** Makes a recording program the desktop's default handler for https, mailto and tel. */
function installRecordingHandler(profile: Profile): string {
  const record = join(profile.root, 'opened.txt');
  const script = join(profile.root, 'record-open.sh');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${record}'\n`);
  chmodSync(script, 0o755);
  const apps = join(profile.dataHome, 'applications');
  mkdirSync(apps, { recursive: true });
  writeFileSync(
    join(apps, 'record-open.desktop'),
    `[Desktop Entry]\nType=Application\nName=Record\nExec=${script} %u\n` +
      'MimeType=x-scheme-handler/https;x-scheme-handler/http;x-scheme-handler/mailto;x-scheme-handler/tel;\n',
  );
  writeFileSync(
    join(profile.configHome, 'mimeapps.list'),
    '[Default Applications]\n' +
      ['https', 'http', 'mailto', 'tel']
        .map((s) => `x-scheme-handler/${s}=record-open.desktop`)
        .join('\n') +
      '\n',
  );
  return record;
}

interface Seen {
  method: string;
  url: string;
  headers: IncomingMessage['headers'];
  body: Buffer;
}

describe('the platform commands and the HTTP facility, from the window main', () => {
  let host: DesktopHost;
  let profile: Profile;
  let opened: string;
  let server: Server;
  let origin: string;
  const seen: Seen[] = [];
  const big = Buffer.alloc(3 * 1024 * 1024 + 5, 0).map((_, i) => (i * 7) % 251);

  before(async () => {
    profile = makeProfile();
    opened = installRecordingHandler(profile);
    server = createServer((req, res) => {
      const chunks: Buffer[] = [];
      req.on('data', (c: Buffer) => chunks.push(c));
      req.on('end', () => {
        seen.push({
          method: req.method ?? '',
          url: req.url ?? '',
          headers: req.headers,
          body: Buffer.concat(chunks),
        });
        if (req.url === '/big') {
          res.writeHead(200, { 'content-type': 'application/octet-stream', 'x-sum': sha(big) });
          for (let at = 0; at < big.length; at += 65536) res.write(big.subarray(at, at + 65536));
          res.end();
        } else if (req.url === '/away') {
          res.writeHead(302, { location: `http://localhost:${port()}/landed` }).end();
        } else {
          res
            .writeHead(201, { 'content-type': 'application/json' })
            .end(JSON.stringify({ echo: chunks.join('') }));
        }
      });
    });
    await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
    origin = `http://127.0.0.1:${port()}`;
    host = await startHost({ profile });
  });

  after(async () => {
    await host?.stop();
    server?.close();
    rmSync(profile.root, { recursive: true, force: true });
  });

  const port = () => {
    const a = server.address();
    return typeof a === 'object' && a ? a.port : 0;
  };
  const sha = (b: Buffer) => createHash('sha256').update(b).digest('hex');

  test('permitted commands answer and the others are refused with the ACL text', async () => {
    assert.deepEqual(await host.invoke('plugin:app|version'), { ok: true, value: '1.1.6' });
    assert.deepEqual(await host.invoke('plugin:window|title'), {
      ok: true,
      value: 'زیمبرل سورملین',
    });
    const maximized = await host.invoke('plugin:window|is_maximized');
    assert.equal(maximized.ok, true);
    assert.deepEqual(await host.invoke('card_reader_sale_state', {}), {
      ok: true,
      value: { outcome: 'idle', orderId: null, answers: [] },
    });
    const slept = await host.invoke('slept_since_boot', {});
    assert.ok(slept.ok, 'slept_since_boot answers the main window');
    assert.ok(Number.isInteger(slept.value) && (slept.value as number) >= 0, `slept since boot: ${slept.value}`);
    for (const name of [
      'plugin:window|set_title',
      'plugin:window|minimize',
      'plugin:window|close',
      'plugin:process|exit',
      'plugin:opener|open_path',
      'plugin:opener|reveal_item_in_dir',
      'plugin:nothing|at_all',
    ]) {
      assert.deepEqual(
        await host.invoke(name, { title: 'x' }),
        { ok: false, error: acl(name) },
        name,
      );
    }
    assert.equal(await host.title(), 'زیمبرل سورملین', 'the window kept its title');
  });

  test("the page's fetch to another origin goes through the host and arrives whole", async () => {
    const result = await host.run<{
      status: number;
      json: unknown;
      size: number;
      sum: string;
      url: string;
    }>(
      `const post = await fetch(args[0] + '/api/v1/zimbrel/device/ping', {
         method: 'POST', headers: { 'X-Device-Token': 'tok-7', 'Content-Type': 'application/json' },
         body: JSON.stringify({ mablagh: '1500000' }) });
       const json = await post.json();
       const big = await fetch(args[0] + '/big');
       const bytes = new Uint8Array(await big.arrayBuffer());
       const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
       const sum = Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
       return { status: post.status, json, size: bytes.length, sum: sum === big.headers.get('x-sum') ? 'same' : sum, url: big.url };`,
      origin,
    );
    assert.deepEqual(result, {
      status: 201,
      json: { echo: '{"mablagh":"1500000"}' },
      size: big.length,
      sum: 'same',
      url: `${origin}/big`,
    });
    const post = seen.find((s) => s.url === '/api/v1/zimbrel/device/ping')!;
    assert.equal(post.method, 'POST');
    assert.equal(post.headers['x-device-token'], 'tok-7');
  });

  test('a redirect to another origin drops the device token; an aborted fetch fails with "Request cancelled"', async () => {
    const result = await host.run<{ status: number; url: string; aborted: string }>(
      `const r = await fetch(args[0] + '/away', { headers: { 'X-Device-Token': 'tok-8' } });
       await r.text();
       const controller = new AbortController();
       const pending = fetch(args[0] + '/big', { signal: controller.signal });
       controller.abort();
       let aborted = 'not aborted';
       try { await pending; } catch (e) { aborted = e.message; }
       return { status: r.status, url: r.url, aborted };`,
      origin,
    );
    assert.deepEqual(result, {
      status: 201,
      url: `http://localhost:${port()}/landed`,
      aborted: 'Request cancelled',
    });
    const landed = seen.find((s) => s.url === '/landed')!;
    assert.equal(landed.headers['x-device-token'], undefined);
    const away = seen.find((s) => s.url === '/away')!;
    assert.equal(away.headers['x-device-token'], 'tok-8');
  });

  test('a request the host cannot complete fails like a network failure', async () => {
    const message = await host.run<string>(
      `try { await fetch('http://127.0.0.1:9/'); return 'answered'; } catch (e) { return e.name; }`,
    );
    assert.equal(message, 'TypeError');
  });

  test('new-window links and the opener open only https addresses on the vendor server', async () => {
    const refused = await host.invoke('plugin:opener|open_url', { url: 'http://zimbrel.example/' });
    assert.deepEqual(refused, {
      ok: false,
      error: 'Not allowed to open url http://zimbrel.example/',
    });
    // A browser reads evil.example here, libcurl the vendor's host.
    const hidden = 'https://evil.example\\@zimbrel.example/';
    assert.deepEqual(await host.invoke('plugin:opener|open_url', { url: hidden }), {
      ok: false,
      error: `Not allowed to open url ${hidden}`,
    });
    assert.deepEqual(await host.invoke('plugin:opener|open_url', { url: `${vendor}/desktop/` }), {
      ok: true,
      value: null,
    });
    for (const href of [
      'https://evil.example/',
      hidden,
      'mailto:info@zimbrel.example',
      `${vendor}/help?from=link`,
    ]) {
      await host.clickNewLink(href);
    }
    // Each address is opened by a program of its own, so the lines may come in either order. The
    // last link clicked is an allowed one: once it is there, a refused link clicked before it
    // would have been opened already.
    const expected = [`${vendor}/desktop/`, `${vendor}/help?from=link`];
    const lines = await openedLines(opened, expected.length);
    assert.deepEqual(lines.sort(), expected.sort());
    // The web UI routes a new device to its activation page; the window stays on the app's origin.
    assert.ok((await host.url()).startsWith(`${appOrigin}/`), 'the window stayed on the app');
  });
});

/** The recorded addresses once there are at least `count` of them (or after a minute, as they are). */
async function openedLines(file: string, count: number): Promise<string[]> {
  const read = () => (existsSync(file) ? readFileSync(file, 'utf8').split('\n').filter((l) => l !== '') : []);
  const deadline = Date.now() + 60_000;
  while (read().length < count && Date.now() < deadline) await sleep(50);
  return read();
}

/** Whether the process holds the flock on the file (as /proc/locks lists it). */
function holdsLock(pid: number, file: string): boolean {
  if (!existsSync(file)) return false;
  const inode = statSync(file).ino;
  return readFileSync('/proc/locks', 'utf8')
    .split('\n')
    .some((line) => {
      const f = line.trim().split(/\s+/);
      return f[1] === 'FLOCK' && Number(f[4]) === pid && Number(f[5]?.split(':')[2]) === inode;
    });
}

/** Host processes of this profile other than the given ones. */
function otherHostPids(profile: Profile, known: number[]): number[] {
  const found: number[] = [];
  for (const entry of readdirSync('/proc')) {
    const pid = Number(entry);
    if (!Number.isInteger(pid) || known.includes(pid)) continue;
    try {
      if (realpathSync(`/proc/${pid}/exe`) !== hostBinary) continue;
      const env = readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
      if (env.includes(`XDG_RUNTIME_DIR=${profile.runtimeDir}`)) found.push(pid);
    } catch {
      // Gone meanwhile, or not ours to read.
    }
  }
  return found;
}

describe('restart', () => {
  test('starts a new host that waits for the old one and then keeps the single instance', async () => {
    const profile = makeProfile();
    const host = await startHost({ profile });
    let successor: number | undefined;
    try {
      const first = host.hostPids();
      assert.equal(first.length, 1);
      void host.invoke('plugin:process|restart').catch(() => {});
      const deadline = Date.now() + 60_000;
      while (
        Date.now() < deadline &&
        (successor === undefined || existsSync(`/proc/${first[0]}/stat`))
      ) {
        successor ??= otherHostPids(profile, first)[0];
        await sleep(100);
      }
      assert.ok(successor, 'no new host process');
      // The new host is the single instance once it holds the lock; had it found another holder
      // it would have handed itself over and ended.
      const lock = join(profile.runtimeDir, 'example.zimbrel.SormelinPos.lock');
      const started = successor;
      const lockDeadline = Date.now() + 60_000;
      while (!holdsLock(started, lock) && existsSync(`/proc/${started}/stat`) && Date.now() < lockDeadline) await sleep(50);
      assert.ok(existsSync(`/proc/${successor}/stat`), 'the new host ended: it handed itself over');
      assert.ok(holdsLock(successor, lock), 'the new host holds the single-instance lock');
      const again = await host.launchAgain();
      assert.equal(again.code, 0, 'a later launch is handed over to the new host');
      assert.ok(existsSync(`/proc/${successor}/stat`));
    } finally {
      if (successor !== undefined) {
        try {
          process.kill(successor, 'SIGTERM');
        } catch {
          // Already gone.
        }
      }
      await host.stop();
      rmSync(profile.root, { recursive: true, force: true });
    }
  });
});
