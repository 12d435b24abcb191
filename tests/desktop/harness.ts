// Desktop test harness: starts the real host under Xvfb (xvfb-run -a) and a private session bus
// (dbus-run-session), with a temporary HOME and XDG folders, and drives it through WebKitWebDriver.
//
//   const host = await startHost();            // window `main` loaded from app://localhost
//   const title = await host.run<string>('return document.title');
//   await host.type('input[name=code]', 'SORM2025DEV1'); await host.click('button[type=submit]');
//   await host.restart();                      // same profile, new host process
//   await host.reattach();                     // a session again after the page's web process died
//   await host.stop();                         // ends everything it started, removes the profile
//   await startHost({ hostCopy: { bridge: { sale: 'declined' } } });  // a copy of the host in the
//                                              // profile, the fake card bridge beside it
//
// Every desktop test reuses this file; it starts no network beyond loopback.
import { spawn, type ChildProcess } from 'node:child_process';
import {
  chmodSync,
  copyFileSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after } from 'node:test';

import { placeBridge } from '../../tools/stand-in-bridge/place.cjs';

export const repoRoot = resolve(__dirname, '../..');
export const hostBinary = join(repoRoot, 'build/host/main/sormelin-register');
/** The test build of the host, whose updater takes its endpoint, key and CA from the environment. */
export const testHostBinary = join(repoRoot, 'build/host/main/sormelin-register-test');
export const appOrigin = 'app://localhost';

export interface StartOptions {
  /** Run under dbus-run-session (default). Without, the host finds no session bus at all. */
  sessionBus?: boolean;
  /** Extra environment for the host. */
  env?: Record<string, string>;
  /** Reuse the folders of an earlier host (its IndexedDB, local storage, lock file). */
  profile?: Profile;
  /** Xvfb screen, "WxHxD". */
  screen?: string;
  /** How long to wait for the start page (ms). */
  startTimeoutMs?: number;
  /**
   * Runs a copy of the host from the profile folder instead of the build's, so that a bridge
   * program can lie beside it without touching build/. `bridge` puts the fake card bridge there
   * with that scenario; without it the copy has no pos-bridge folder. `program` is the executable
   * copied (the build's host by default).
   */
  hostCopy?: { bridge?: BridgeScenario; program?: string };
}

/** What the fake card bridge (fake-bridge.cjs) answers; see that file. */
export interface BridgeScenario {
  sale?: 'approved' | 'declined' | 'notSent' | 'bannerThenExit' | 'sleepThenApproved' | 'holdThenApproved';
  sleepMs?: number;
  probe?: 'approved' | 'notSent';
}

export interface Profile {
  root: string;
  home: string;
  dataHome: string;
  cacheHome: string;
  configHome: string;
  runtimeDir: string;
}

export interface LaunchResult {
  code: number | null;
  signal: NodeJS.Signals | null;
  stdout: string;
  stderr: string;
  elapsedMs: number;
}

export type InvokeResult = { ok: true; value: unknown } | { ok: false; error: string };

export interface XWindow {
  id: string;
  title: string;
  width: number;
  height: number;
}

/** The folder of the host copy inside a profile. */
export function hostCopyDir(profile: Profile): string {
  return join(profile.root, 'app');
}

/** The fake bridge's folder beside the host copy: its scenario, request log and process id. */
export function bridgeDir(profile: Profile): string {
  return join(hostCopyDir(profile), 'pos-bridge');
}

/** Copies the host into the profile, with the fake bridge beside it when a scenario is given. */
function copyHost(profile: Profile, bridge: BridgeScenario | undefined, program = hostBinary): string {
  const dir = hostCopyDir(profile);
  mkdirSync(dir, { recursive: true });
  const binary = join(dir, 'sormelin-register');
  copyFileSync(program, binary);
  chmodSync(binary, 0o755);
  if (bridge) {
    mkdirSync(bridgeDir(profile), { recursive: true });
    placeBridge(join(bridgeDir(profile), 'SormelinPosBridge'), join(__dirname, 'fake-bridge.cjs'));
    writeFileSync(join(bridgeDir(profile), 'requests.log'), '');
    setBridgeScenario(profile, bridge);
  }
  return binary;
}

/** Changes what the fake bridge answers from its next request on. */
export function setBridgeScenario(profile: Profile, scenario: BridgeScenario): void {
  writeFileSync(join(bridgeDir(profile), 'scenario.json'), JSON.stringify(scenario));
}

/** Lets a bridge held by the "holdThenApproved" scenario answer. */
export function releaseBridge(profile: Profile): void {
  writeFileSync(join(bridgeDir(profile), 'go'), 'go\n');
}

/** The requests the fake bridge received, each as the exact text it read. */
export function bridgeRequests(profile: Profile): string[] {
  const log = join(bridgeDir(profile), 'requests.log');
  return existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean) : [];
}

export function makeProfile(): Profile {
  const root = mkdtempSync(join(tmpdir(), 'sormelin-desktop-'));
  const p: Profile = {
    root,
    home: join(root, 'home'),
    dataHome: join(root, 'data'),
    cacheHome: join(root, 'cache'),
    configHome: join(root, 'config'),
    runtimeDir: join(root, 'run'),
  };
  for (const dir of [p.home, p.dataHome, p.cacheHome, p.configHome]) mkdirSync(dir, { recursive: true });
  mkdirSync(p.runtimeDir, { recursive: true, mode: 0o700 });
  return p;
}

async function freePort(): Promise<number> {
  return new Promise((ok, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => ok(port));
    });
  });
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

async function until<T>(what: string, timeoutMs: number, probe: () => Promise<T | undefined>): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  let last: unknown;
  while (Date.now() < deadline) {
    try {
      const value = await probe();
      if (value !== undefined) return value;
    } catch (e) {
      last = e;
    }
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}${last ? `: ${String(last)}` : ''}`);
}

/** Waits until check holds, polling; fails with what was awaited once timeoutMs has passed. */
export async function waitUntil(
  what: string,
  timeoutMs: number,
  check: () => boolean | Promise<boolean>,
): Promise<void> {
  await until(what, timeoutMs, async () => ((await check()) ? true : undefined));
}

/** Ids of the live processes (other than this one) that run with this profile's folders. */
function pidsOf(profile: Profile): number[] {
  const marker = `XDG_RUNTIME_DIR=${profile.runtimeDir}`;
  const out: number[] = [];
  for (const pid of readdirSync('/proc').map(Number)) {
    if (!Number.isInteger(pid) || pid === process.pid || !alive(pid)) continue;
    try {
      if (readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(marker)) out.push(pid);
    } catch {
      // Gone meanwhile, or not ours.
    }
  }
  return out;
}

/** Command lines of the live processes (other than this one) that run with this profile's folders. */
export function processesOf(profile: Profile): string[] {
  const out: string[] = [];
  for (const pid of pidsOf(profile)) {
    try {
      out.push(readFileSync(`/proc/${pid}/cmdline`, 'utf8').replace(/\0/g, ' ').trim());
    } catch {
      // Gone meanwhile.
    }
  }
  return out;
}

/**
 * What outlived the host of a profile, reported once the file's every teardown has run: a
 * teardown that failed at the host would leave the stand-in server, the spooler and the printers
 * of the steps after it open, and the test file would never end.
 */
const leftovers: string[] = [];
after(() => {
  if (leftovers.length > 0) throw new Error(leftovers.join('\n'));
});

/**
 * Removes a profile once nothing runs with it any more (the web engine's helpers of a host write
 * their caches for a moment after the host has ended). What still runs after a while is noted for
 * the file's end and ended: only this test's processes run with its profile.
 */
export async function removeProfile(profile: Profile): Promise<void> {
  try {
    await waitUntil('the processes of the profile to end', 30_000, () => pidsOf(profile).length === 0);
  } catch {
    leftovers.push(`still running with ${profile.root}: ${processesOf(profile).join('; ')}`);
    for (const pid of pidsOf(profile)) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // Gone meanwhile.
      }
    }
    await waitUntil('the processes of the profile to be ended', 30_000, () => pidsOf(profile).length === 0).catch(() => {});
  }
  rmSync(profile.root, { recursive: true, force: true });
}

function run(cmd: string, args: string[], env: NodeJS.ProcessEnv, timeoutMs = 30_000): Promise<LaunchResult> {
  return new Promise((ok) => {
    const started = Date.now();
    const child = spawn(cmd, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => (stdout += d));
    child.stderr.on('data', (d) => (stderr += d));
    const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
    child.on('close', (code, signal) => {
      clearTimeout(timer);
      ok({ code, signal, stdout, stderr, elapsedMs: Date.now() - started });
    });
  });
}

export class DesktopHost {
  private session = '';
  private output = '';
  /** The driver of a session made by `reattach`, connected to the running host. */
  private attached: ChildProcess | null = null;
  /** The port of the driver that launches the host, for the sessions after a reattached one. */
  private readonly launchPort: number;

  private constructor(
    readonly profile: Profile,
    /** The environment the host runs with: DISPLAY, the session bus, the XDG folders. */
    readonly env: NodeJS.ProcessEnv,
    private port: number,
    private readonly driver: ChildProcess,
    private readonly driverPid: number,
    private readonly ownsProfile: boolean,
    /** The executable the driver starts: the build's, or its copy in the profile. */
    readonly binary: string,
  ) {
    driver.stdout?.on('data', (d) => (this.output += d));
    driver.stderr?.on('data', (d) => (this.output += d));
    this.launchPort = port;
  }

  static async start(options: StartOptions = {}): Promise<DesktopHost> {
    if (!existsSync(hostBinary)) throw new Error(`${hostBinary} is missing: run make host`);
    const ownsProfile = !options.profile;
    const profile = options.profile ?? makeProfile();
    const binary = options.hostCopy ? copyHost(profile, options.hostCopy.bridge, options.hostCopy.program) : hostBinary;
    const envFile = join(profile.root, `session-${Date.now()}-${Math.random().toString(36).slice(2)}.env`);
    const port = await freePort();
    const env: NodeJS.ProcessEnv = {
      PATH: process.env['PATH'] ?? '/usr/bin:/bin',
      LANG: 'C.UTF-8',
      HOME: profile.home,
      XDG_DATA_HOME: profile.dataHome,
      XDG_CACHE_HOME: profile.cacheHome,
      XDG_CONFIG_HOME: profile.configHome,
      XDG_RUNTIME_DIR: profile.runtimeDir,
      NO_AT_BRIDGE: '1',
      GTK_A11Y: 'none',
      SORMELIN_TEST_AUTOMATION: '1',
      SORMELIN_ENV_FILE: envFile,
      SORMELIN_DRIVER_PORT: String(port),
      ...options.env,
    };
    // The inner shell records the display, the bus and the driver's pid (exec keeps it), so that
    // later launches join the same session.
    const noBus = options.sessionBus === false ? 'export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus; ' : '';
    const inner =
      `${noBus}printf '%s\\n%s\\n%s\\n%s\\n' "$DISPLAY" "\${DBUS_SESSION_BUS_ADDRESS:-}" "$$" "\${XAUTHORITY:-}" > "$SORMELIN_ENV_FILE"; ` +
      'exec WebKitWebDriver --host=127.0.0.1 --port="$SORMELIN_DRIVER_PORT"';
    const args = ['-a', '-s', `-screen 0 ${options.screen ?? '1280x800x24'}`];
    if (options.sessionBus !== false) args.push('dbus-run-session', '--');
    args.push('bash', '-c', inner);
    const driver = spawn('xvfb-run', args, { env, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });

    const [display, bus, pid, xauthority] = await until('the X server and the driver', 20_000, async () => {
      if (!existsSync(envFile)) return undefined;
      const lines = readFileSync(envFile, 'utf8').split('\n');
      return lines.length >= 4 && lines[2] ? lines : undefined;
    });
    env['DISPLAY'] = display;
    if (xauthority) env['XAUTHORITY'] = xauthority;
    if (bus) env['DBUS_SESSION_BUS_ADDRESS'] = bus;
    else env['DBUS_SESSION_BUS_ADDRESS'] = 'unix:path=/nonexistent/bus';
    const host = new DesktopHost(profile, env, port, driver, Number(pid), ownsProfile, binary);
    try {
      await until('WebKitWebDriver', 20_000, async () => ((await host.http('GET', '/status')).value ? true : undefined));
      await host.openSession(options.startTimeoutMs ?? 30_000);
    } catch (e) {
      const log = host.log();
      await host.stop();
      throw new Error(`${String(e)}\n--- host output ---\n${log}`);
    }
    return host;
  }

  /** Driver and host output so far (the host's stdout/stderr reach the driver's). */
  log(): string {
    return this.output;
  }

  private async http(method: string, path: string, body?: unknown): Promise<{ value: any }> {
    const response = await fetch(`http://127.0.0.1:${this.port}${path}`, {
      method,
      headers: body === undefined ? {} : { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = (await response.json()) as { value: any };
    if (!response.ok) {
      const v = json.value ?? {};
      throw new Error(`WebDriver ${method} ${path}: ${v.error ?? response.status}: ${v.message ?? ''}`);
    }
    return json;
  }

  private async openSession(startTimeoutMs: number): Promise<void> {
    const created = await this.http('POST', '/session', {
      capabilities: {
        alwaysMatch: { 'webkitgtk:browserOptions': { binary: this.binary, args: [] } },
      },
    });
    this.session = created.value.sessionId;
    await this.http('POST', `/session/${this.session}/timeouts`, { script: 30_000 });
    await until('the start page', startTimeoutMs, async () => {
      const ready = await this.execute<boolean>(
        `return location.origin === ${JSON.stringify(appOrigin)} && document.readyState === 'complete'`,
      );
      return ready ? true : undefined;
    });
  }

  private async closeSession(): Promise<void> {
    if (!this.session) return;
    const pids = this.hostPids();
    try {
      // A session of a driver connected to the running host leaves the host running: its window
      // is closed first, which ends the host as the driver that started it would have.
      if (this.attached) await this.http('DELETE', `/session/${this.session}/window`);
      await this.http('DELETE', `/session/${this.session}`);
    } catch {
      // The host may already be gone.
    }
    this.session = '';
    this.attached?.kill();
    this.attached = null;
    this.port = this.launchPort;
    // The profile must be free (lock released, storage written) before anything reuses it.
    await until('the host to end', 15_000, async () => (pids.every((p) => !alive(p)) ? true : undefined)).catch(
      () => pids.forEach((p) => alive(p) && process.kill(p, 'SIGKILL')),
    );
  }

  /**
   * WebKitWebDriver deletes a session whose page's web process died ("page crash or hang"), while
   * the host runs on and starts its page again. A driver of the test's own connects to the running
   * host through the inspector address the host was started with, and its session takes over.
   */
  async reattach(startTimeoutMs = 30_000): Promise<void> {
    const [pid] = this.hostPids();
    if (!pid) throw new Error('no host to reattach to');
    const target = readFileSync(`/proc/${pid}/environ`, 'utf8')
      .split('\0')
      .find((line) => line.startsWith('WEBKIT_INSPECTOR_SERVER='))
      ?.slice('WEBKIT_INSPECTOR_SERVER='.length);
    if (!target) throw new Error('the host was started without an inspector address');
    // The driver of an earlier reattach goes first, so its connection's end cannot reach the new session.
    const earlier = this.attached;
    this.attached = null;
    if (earlier && earlier.exitCode === null && earlier.signalCode === null) {
      const ended = new Promise((done) => earlier.once('exit', done));
      earlier.kill();
      await ended;
    }
    const port = await freePort();
    const driver = spawn('WebKitWebDriver', ['--host=127.0.0.1', `--port=${port}`, `--target=${target}`], {
      env: this.env,
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    driver.stdout?.on('data', (d) => (this.output += d));
    driver.stderr?.on('data', (d) => (this.output += d));
    this.attached = driver;
    this.port = port;
    this.session = '';
    await until('the second WebKitWebDriver', 20_000, async () => ((await this.http('GET', '/status')).value ? true : undefined));
    const open = async () => {
      this.session = await until('a session on the running host', 20_000, async () =>
        (await this.http('POST', '/session', { capabilities: { alwaysMatch: {} } })).value?.sessionId as string | undefined,
      );
      await this.http('POST', `/session/${this.session}/timeouts`, { script: 30_000 });
    };
    await open();
    await until('the page started again', startTimeoutMs, async () => {
      try {
        const ready = await this.execute<boolean>(
          `return location.origin === ${JSON.stringify(appOrigin)} && document.readyState === 'complete'`,
        );
        return ready ? true : undefined;
      } catch (e) {
        // A session made before the host saw its page die (a busy machine delays that) is deleted
        // with that page, as the first was: a new one takes over the page started again.
        if (String(e).includes('invalid session id')) await open();
        throw e;
      }
    });
  }

  /** Runs a function body in the page (WebDriver execute/sync); `arguments` holds args. */
  async execute<T>(body: string, ...args: unknown[]): Promise<T> {
    const r = await this.http('POST', `/session/${this.session}/execute/sync`, { script: body, args });
    return r.value as T;
  }

  /**
   * Runs an async function body in the page and returns what it returns; a throw or rejection in
   * the page rejects here with its text. `args` is the array of arguments.
   */
  async run<T>(body: string, ...args: unknown[]): Promise<T> {
    const script =
      'const done = arguments[arguments.length - 1]; const args = Array.from(arguments).slice(0, -1);' +
      `(async () => { ${body} })().then((v) => done({ ok: true, v }), ` +
      '(e) => done({ ok: false, e: e && typeof e.message === "string" ? e.message : String(e) }));';
    const r = await this.http('POST', `/session/${this.session}/execute/async`, { script, args });
    const out = r.value as { ok: boolean; v?: T; e?: string };
    if (!out.ok) throw new Error(out.e);
    return out.v as T;
  }

  /** Calls a host command through the page's bridge, window.__SORMELIN__.invoke. */
  async invoke(cmd: string, args?: unknown): Promise<InvokeResult> {
    return this.run<InvokeResult>(
      'try { return { ok: true, value: await window.__SORMELIN__.invoke(args[0], ...(args.length > 1 ? [args[1]] : [])) }; }' +
        ' catch (e) { return { ok: false, error: e }; }',
      cmd,
      ...(args === undefined ? [] : [args]),
    );
  }

  /** Puts a link to href with target "_blank" into the page and clicks it as a user would. */
  async clickNewLink(href: string): Promise<void> {
    const id = await this.execute<string>(
      'const a = document.createElement("a"); a.href = arguments[0]; a.target = "_blank";' +
        ' a.textContent = "link"; a.id = "new-link-" + Math.random().toString(36).slice(2);' +
        ' a.style.cssText = "position:fixed;top:0;left:0;z-index:2147483647;font-size:40px;background:#fff";' +
        ' document.body.appendChild(a); return a.id;',
      href,
    );
    await this.click(`#${id}`);
    await this.execute('document.getElementById(arguments[0])?.remove()', id);
  }

  /** The WebDriver reference of the first element that matches a CSS selector. */
  private async element(selector: string): Promise<string> {
    const found = await this.http('POST', `/session/${this.session}/element`, { using: 'css selector', value: selector });
    return Object.values(found.value as Record<string, string>)[0]!;
  }

  /** Clicks the element as a user would (WebDriver element click). */
  async click(selector: string): Promise<void> {
    await this.http('POST', `/session/${this.session}/element/${await this.element(selector)}/click`, {});
  }

  /**
   * Presses and releases the mouse's button at a point of the page's viewport (WebDriver pointer
   * actions): unlike an element click, which aims at the element's middle, it lands where a
   * cashier's pointer may, on whatever the window draws there.
   */
  async clickAt(x: number, y: number): Promise<void> {
    const actions = [
      { type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport' },
      { type: 'pointerDown', button: 0 },
      { type: 'pointerUp', button: 0 },
    ];
    await this.http('POST', `/session/${this.session}/actions`, {
      actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }],
    });
  }

  /**
   * Clicks the element's middle and types the keys in the same breath, as a cashier's hands do
   * (one WebDriver action sequence, the keys on the ticks right after the button's release).
   */
  async clickAndType(selector: string, text: string): Promise<void> {
    const origin = { 'element-6066-11e4-a52e-4f735466cecf': await this.element(selector) };
    const mouse = [
      { type: 'pointerMove', origin, x: 0, y: 0, duration: 0 },
      { type: 'pointerDown', button: 0 },
      { type: 'pointerUp', button: 0 },
    ];
    const keys = [
      ...mouse.map(() => ({ type: 'pause', duration: 0 })),
      ...[...text].flatMap((value) => [
        { type: 'keyDown', value },
        { type: 'keyUp', value },
      ]),
    ];
    await this.http('POST', `/session/${this.session}/actions`, {
      actions: [
        { type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: mouse },
        { type: 'key', id: 'keyboard', actions: keys },
      ],
    });
    await this.http('DELETE', `/session/${this.session}/actions`);
  }

  /** Types text into a field key by key (WebDriver element send keys), after emptying it when asked. */
  async type(selector: string, text: string, options: { clear?: boolean } = {}): Promise<void> {
    const element = await this.element(selector);
    if (options.clear) await this.http('POST', `/session/${this.session}/element/${element}/clear`, {});
    await this.http('POST', `/session/${this.session}/element/${element}/value`, { text });
  }

  /**
   * Presses keys one after the other on whatever has the focus, as a keyboard does (WebDriver key
   * actions): WebDriver's key code points (\uE007 Enter, \uE03C F12, ...) name the special keys.
   * `holding` keeps that key down throughout (a modifier: \uE009 Control).
   */
  async keys(text: string, options: { holding?: string } = {}): Promise<void> {
    const hold = options.holding;
    const presses = [...text].flatMap((value) => [
      { type: 'keyDown', value },
      { type: 'keyUp', value },
    ]);
    const actions = hold ? [{ type: 'keyDown', value: hold }, ...presses, { type: 'keyUp', value: hold }] : presses;
    await this.http('POST', `/session/${this.session}/actions`, { actions: [{ type: 'key', id: 'keyboard', actions }] });
  }

  /**
   * Polls an async page body until it returns something other than undefined, null or false; the
   * limit only ends a wait for a state that never comes, and leaves a busy machine its time.
   */
  async waitFor<T>(body: string, timeoutMs = 30_000): Promise<T> {
    return until(`page condition ${body}`, timeoutMs, async () => {
      const v = await this.run<T>(body);
      return v === undefined || v === null || v === false ? undefined : v;
    });
  }

  /**
   * Asks the window with this title to close as a window manager's close button does (WebDriver's
   * own close would end the host with its session).
   */
  async closeWindow(title: string): Promise<void> {
    const r = await run(join(repoRoot, 'build/host/platform/sormelin_close_window'), [title], this.env);
    if (r.code !== 0) throw new Error(`no window "${title}" to close: ${r.stderr}`);
  }

  async url(): Promise<string> {
    return (await this.http('GET', `/session/${this.session}/url`)).value;
  }

  async title(): Promise<string> {
    return (await this.http('GET', `/session/${this.session}/title`)).value;
  }

  async navigate(url: string): Promise<void> {
    await this.http('POST', `/session/${this.session}/url`, { url });
  }

  /** The page as a PNG (written to path when given). */
  async screenshot(path?: string): Promise<Buffer> {
    const png = Buffer.from((await this.http('GET', `/session/${this.session}/screenshot`)).value, 'base64');
    if (path) writeFileSync(path, png);
    return png;
  }

  /** The whole X screen, window frames included, as a PNG file. */
  async screenshotScreen(path: string): Promise<void> {
    const r = await run('import', ['-window', 'root', path], this.env);
    if (r.code !== 0) throw new Error(`import failed: ${r.stderr}`);
  }

  /** Top-level X windows that have a title. */
  async windows(): Promise<XWindow[]> {
    const r = await run('xwininfo', ['-root', '-children'], this.env);
    const out: XWindow[] = [];
    for (const m of r.stdout.matchAll(/^\s+(0x[0-9a-f]+) "(.*)": \(.*\)\s+(\d+)x(\d+)[+-]/gm))
      out.push({ id: m[1]!, title: m[2]!, width: Number(m[3]), height: Number(m[4]) });
    return out;
  }

  /** Pids of the host processes the driver started. */
  hostPids(): number[] {
    try {
      const children = readFileSync(`/proc/${this.driverPid}/task/${this.driverPid}/children`, 'utf8');
      return children.trim().split(/\s+/).filter(Boolean).map(Number);
    } catch {
      return [];
    }
  }

  /** The host's child processes whose command line names `marker` (its web process, a card bridge). */
  childProcesses(marker: string): number[] {
    const found: number[] = [];
    for (const pid of this.hostPids()) {
      // A child is listed under the thread that started it: the card bridge under a worker's.
      let children: number[] = [];
      try {
        for (const task of readdirSync(`/proc/${pid}/task`)) {
          const listed = readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim().split(/\s+/).filter(Boolean);
          children.push(...listed.map(Number));
        }
      } catch {
        continue; // Gone meanwhile.
      }
      for (const child of children) {
        try {
          if (readFileSync(`/proc/${child}/cmdline`, 'utf8').includes(marker)) found.push(child);
        } catch {
          // Gone meanwhile.
        }
      }
    }
    return found;
  }

  /** Ends the host and starts it again on the same profile. */
  async restart(startTimeoutMs = 30_000): Promise<void> {
    await this.closeSession();
    await this.openSession(startTimeoutMs);
  }

  /** Launches the host binary once more in the same display, bus and profile, and waits for it. */
  async launchAgain(args: string[] = [], extraEnv: Record<string, string> = {}): Promise<LaunchResult> {
    const env = { ...this.env, ...extraEnv };
    delete env['SORMELIN_TEST_AUTOMATION'];
    return run(this.binary, args, env);
  }

  /** Ends the host, the driver, the bus and the X server; removes the profile it made. */
  async stop(): Promise<void> {
    await this.closeSession();
    if (this.driver.pid && this.driver.exitCode === null) {
      const exited = new Promise((r) => this.driver.once('exit', r));
      try {
        process.kill(-this.driver.pid, 'SIGTERM');
      } catch {
        // Already gone.
      }
      await Promise.race([exited, sleep(5_000)]);
      if (this.driver.exitCode === null) {
        try {
          process.kill(-this.driver.pid, 'SIGKILL');
        } catch {
          // Already gone.
        }
      }
    }
    if (this.ownsProfile) await removeProfile(this.profile);
  }
}

/** Whether a process runs (a zombie counts as ended). */
export function alive(pid: number): boolean {
  try {
    process.kill(pid, 0);
    return !existsSync(`/proc/${pid}/stat`) ? false : !readFileSync(`/proc/${pid}/stat`, 'utf8').includes(') Z ');
  } catch {
    return false;
  }
}

export const startHost = (options?: StartOptions) => DesktopHost.start(options);

/** Starts a host, runs body with it, and always stops it. */
export async function withHost<T>(options: StartOptions, body: (host: DesktopHost) => Promise<T>): Promise<T> {
  const host = await startHost(options);
  try {
    return await body(host);
  } finally {
    await host.stop();
  }
}
