// The money field in WebKitGTK, the desktop host's engine: MiniBrowser under a private Xvfb and
// session bus, driven through WebKitWebDriver.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createServer } from 'node:net';

import { moneyInputSuite, setFieldScript } from './money-input-cases';

const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const KEYS = { Backspace: '\uE003', Delete: '\uE017' } as const;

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

async function startWebKit() {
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
    const run = (script: string) => call('POST', `${at}/execute/sync`, { script: `return ${script};`, args: [] });
    const keys = (values: string[]) =>
      call('POST', `${at}/actions`, {
        actions: [{ type: 'key', id: 'keyboard', actions: values.flatMap((value) => [{ type: 'keyDown', value }, { type: 'keyUp', value }]) }],
      });
    return {
      load: async (html: string) => {
        await call('POST', `${at}/url`, { url: `data:text/html;charset=utf-8,${encodeURIComponent(html)}` });
      },
      setField: async (value: string, caret: number) => {
        await run(setFieldScript(value, caret));
      },
      type: async (text: string) => {
        await keys([...text]);
      },
      press: async (key: keyof typeof KEYS) => {
        await keys([KEYS[key]]);
      },
      evaluate: run,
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

moneyInputSuite('WebKitGTK', startWebKit);
