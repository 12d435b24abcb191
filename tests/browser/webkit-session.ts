// A WebKitGTK session, the desktop host's engine: MiniBrowser under a private Xvfb and session
// bus, driven through WebKitWebDriver. Closing it stops the driver, the display and the browser.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createServer } from 'node:net';

const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

function freePort(): Promise<number> {
  return new Promise((ok, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address() as { port: number };
      server.close(() => ok(port));
    });
  });
}

export interface WebKitSession {
  /** A WebDriver command of this session; `path` follows `/session/ID`. */
  call(method: string, path: string, body?: unknown): Promise<any>;
  close(): Promise<void>;
}

export async function startWebKitSession(): Promise<WebKitSession> {
  if (!existsSync(MINIBROWSER)) throw new Error(`${MINIBROWSER} is missing (package libwebkit2gtk-4.1-0)`);
  const port = await freePort();
  const driverProcess = spawn(
    'xvfb-run',
    ['-a', '-s', '-screen 0 1280x800x24', 'dbus-run-session', '--', 'WebKitWebDriver', `--port=${port}`, '--host=127.0.0.1'],
    { detached: true, stdio: 'ignore' },
  );
  const stop = () => {
    try {
      process.kill(-(driverProcess.pid as number), 'SIGTERM');
    } catch {
      // already gone
    }
  };
  const base = `http://127.0.0.1:${port}`;
  const call = async (method: string, path: string, body?: unknown): Promise<any> => {
    const res = await fetch(base + path, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await res.json();
    if (!res.ok) throw new Error(`WebDriver ${method} ${path}: ${JSON.stringify(json.value)}`);
    return json.value;
  };
  try {
    const deadline = Date.now() + 30_000;
    for (;;) {
      const ready = await call('GET', '/status').then((v) => v?.ready === true, () => false);
      if (ready) break;
      if (Date.now() > deadline) throw new Error('WebKitWebDriver did not start');
      await new Promise((r) => setTimeout(r, 200));
    }
    const session = await call('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] } } },
    });
    const at = `/session/${session.sessionId}`;
    return {
      call: (method, path, body) => call(method, at + path, body),
      close: async () => {
        await call('DELETE', at).catch(() => {});
        stop();
      },
    };
  } catch (err) {
    stop();
    throw err;
  }
}
