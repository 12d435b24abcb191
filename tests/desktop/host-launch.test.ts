// What a start of the host leaves to the desktop: a second launch brings the window forward with
// its own timestamp, no session bus helper outlives a host that had none, a page that goes takes
// its requests with it, and the window opens in the colour the page last had.
import assert from 'node:assert/strict';
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  hostBinary,
  makeProfile,
  processesOf,
  removeProfile,
  waitUntil as until,
  withHost,
  type DesktopHost,
  type Profile,
} from './harness';

const windowTitle = 'زیمبرل سورملین';

/** Starts the host by itself (no WebDriver) on the display of host, with another profile's folders. */
function launchBeside(host: DesktopHost, profile: Profile, env: Record<string, string | undefined> = {}): ChildProcess {
  const own: NodeJS.ProcessEnv = {
    ...host.env,
    HOME: profile.home,
    XDG_DATA_HOME: profile.dataHome,
    XDG_CACHE_HOME: profile.cacheHome,
    XDG_CONFIG_HOME: profile.configHome,
    XDG_RUNTIME_DIR: profile.runtimeDir,
    ...env,
  };
  delete own['SORMELIN_TEST_AUTOMATION'];
  for (const [k, v] of Object.entries(own)) if (v === undefined) delete own[k];
  return spawn(hostBinary, [], { env: own, stdio: 'ignore' });
}

/** The exit code of child once it has ended; null when it had to be killed after timeoutMs. */
async function ended(child: ChildProcess, timeoutMs = 20_000): Promise<number | null> {
  if (child.exitCode !== null) return child.exitCode;
  let timer: NodeJS.Timeout | undefined;
  const code = await Promise.race([
    new Promise<number | null>((ok) => child.once('exit', (c) => ok(c))),
    new Promise<null>((ok) => {
      timer = setTimeout(() => {
        child.kill('SIGKILL');
        ok(null);
      }, timeoutMs);
    }),
  ]);
  clearTimeout(timer);
  return code;
}

const windowsTitled = async (host: DesktopHost) => (await host.windows()).filter((w) => w.title === windowTitle);

test('a second launch brings the window forward with the timestamp of that launch', async () => {
  await withHost({}, async (host) => {
    const [win] = await windowsTitled(host);
    assert.ok(win);
    const userTime = () => {
      const out = spawnSync('xprop', ['-id', win.id, '_NET_WM_USER_TIME'], { env: host.env, encoding: 'utf8' }).stdout;
      const m = /= (\d+)/.exec(out);
      return m ? Number(m[1]) : undefined;
    };
    // A launcher's startup id carries the time of the click that started the launch.
    const started = await host.launchAgain([], { DESKTOP_STARTUP_ID: 'launcher-7_TIME1000' });
    assert.equal(started.code, 0, started.stderr);
    await until('the user time of the launcher', 5_000, () => userTime() === 1000);
    // Without one, the time of the launch itself.
    const plain = await host.launchAgain();
    assert.equal(plain.code, 0, plain.stderr);
    await until('a later user time', 5_000, () => (userTime() ?? 0) > 1000);
  });
});

test('a host started with no session bus leaves no bus helper behind', async () => {
  await withHost({ sessionBus: false }, async (host) => {
    const profile = makeProfile();
    try {
      const before = (await windowsTitled(host)).length;
      const child = launchBeside(host, profile, { DBUS_SESSION_BUS_ADDRESS: undefined });
      await until('its window', 30_000, async () => (await windowsTitled(host)).length > before);
      child.kill('SIGTERM');
      assert.equal(await ended(child), 0);
      // The web engine's own helpers end with their host; a bus helper would stay for good.
      await until('every process of that host to end', 15_000, () => processesOf(profile).length === 0).catch(() =>
        assert.deepEqual(processesOf(profile), []),
      );
    } finally {
      await removeProfile(profile);
    }
  });
});

test('a page that is reloaded in the middle of a download takes its connection with it', async () => {
  let opened = 0;
  let closed = 0;
  const server: Server = createServer((req, res) => {
    if (req.url !== '/slow') return void res.writeHead(404).end();
    opened++;
    req.socket.on('close', () => closed++);
    res.writeHead(200, { 'content-type': 'application/octet-stream' });
    res.write(Buffer.alloc(4096, 7)); // and never the rest
  });
  await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
  const address = server.address();
  const origin = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}`;
  try {
    await withHost({}, async (host) => {
      const first = await host.run<number>(
        'const r = await fetch(args[0] + "/slow"); const { value } = await r.body.getReader().read(); return value.length;',
        origin,
      );
      assert.ok(first > 0);
      assert.deepEqual([opened, closed], [1, 0], 'the download stays open while its page is there');
      await host.run('setTimeout(() => location.reload(), 0);');
      await until('the connection to close', 10_000, () => closed === 1);
    });
  } finally {
    server.close();
  }
});

test('the window opens in the background colour the page had when the register last ran', async () => {
  const profile = makeProfile();
  try {
    const kept = join(profile.dataHome, 'sormelin-pos', 'window-background');
    await withHost({ profile }, async (host) => {
      await host.run('localStorage.setItem("pos-theme", "dark"); setTimeout(() => location.reload(), 0);');
      await until('the kept colour', 20_000, () => existsSync(kept) && readFileSync(kept, 'utf8') === 'rgb(17,23,30)\n');
    });
    await withHost({ profile }, async (host) => {
      // Start again without WebDriver and look at the window from the moment it is there: a light
      // window before the dark splash would show as a bright capture.
      for (const pid of host.hostPids()) process.kill(pid, 'SIGTERM');
      await until('the driver host to end', 15_000, async () => (await windowsTitled(host)).length === 0);
      const child = launchBeside(host, profile);
      const brightness: number[] = [];
      const start = Date.now();
      while (Date.now() - start < 15_000 && brightness.length < 8) {
        const [win] = await windowsTitled(host);
        if (!win) continue;
        const r = spawnSync('import', ['-window', win.id, '-colorspace', 'Gray', '-format', '%[fx:mean]', 'info:'], {
          env: host.env,
          encoding: 'utf8',
        });
        if (r.status === 0 && r.stdout) brightness.push(Number(r.stdout));
      }
      child.kill('SIGTERM');
      await ended(child);
      assert.ok(brightness.length > 0, 'the window never showed');
      assert.ok(
        brightness.every((b) => b < 0.4),
        `window brightness from its first capture on: ${brightness.map((b) => b.toFixed(2)).join(' ')}`,
      );
    });
  } finally {
    await removeProfile(profile);
  }
});
