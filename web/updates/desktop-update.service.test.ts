import { TestBed } from '@angular/core/testing';

import { FakeShell, deferred } from '../host-bridge/fake-shell';
import { makeInvoke } from '../host-bridge/shell';
import {
  CHECK_EVERY_MS,
  DesktopUpdateService,
  INSTALL_FAILED,
  UPDATE_MANIFEST_URL,
} from './desktop-update.service';
import { INSTALL_DISK, INSTALL_REFUSED, INSTALL_UNSIGNED, PACKAGE_MANAGED, RESTART_FAILED } from './update-failure';
import { UPDATE_HOST } from './update-host';

const MINUTE = 60_000;

interface Setup {
  desktop?: boolean;
  android?: boolean;
  /** What the manifest request answers (Android). */
  manifest?: () => Response | Promise<Response>;
}

function setup({ desktop = true, android = false, manifest }: Setup = {}) {
  const shell = new FakeShell();
  const fetches: Array<{ url: string; init: RequestInit }> = [];
  TestBed.configureTestingModule({
    providers: [
      {
        provide: UPDATE_HOST,
        useValue: {
          isDesktop: desktop,
          isAndroid: android,
          invoke: makeInvoke(shell),
          fetch: async (url: string, init: RequestInit) => {
            fetches.push({ url, init });
            if (!manifest) throw new TypeError('Failed to fetch');
            return manifest();
          },
        },
      },
    ],
  });
  const service = TestBed.inject(DesktopUpdateService);
  const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
  return { service, shell, fetches, warn };
}

const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status });

function setVisibility(state: DocumentVisibilityState): void {
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => state });
  document.dispatchEvent(new Event('visibilitychange'));
}

/** Lets the promise chains started by a timer run to their end. */
async function settle(): Promise<void> {
  for (let i = 0; i < 10; i++) await Promise.resolve();
}

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('DesktopUpdateService outside the shell', () => {
  it('sets no timer and never checks', async () => {
    vi.useFakeTimers();
    const { service, shell, fetches } = setup({ desktop: false });
    service.start();
    expect(vi.getTimerCount()).toBe(0);
    await service.checkNow();
    await service.install();
    expect(shell.calls).toEqual([]);
    expect(fetches).toEqual([]);
    expect(service.checkError()).toBeNull();
  });
});

describe('DesktopUpdateService in the desktop shell', () => {
  it('checks 20 s after start and then every six hours, whatever manual checks happen between', async () => {
    vi.useFakeTimers();
    const { service, shell } = setup();
    shell.on('plugin:updater|check', () => null);
    service.start();
    const checks = () => shell.names().filter((n) => n === 'plugin:updater|check').length;

    await vi.advanceTimersByTimeAsync(19_999);
    expect(checks()).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(checks()).toBe(1);
    expect(shell.calls[0]!.args).toEqual({});

    await vi.advanceTimersByTimeAsync(MINUTE);
    await service.checkNow();
    expect(checks()).toBe(2);
    await vi.advanceTimersByTimeAsync(CHECK_EVERY_MS - MINUTE - 20_000 - 1);
    expect(checks()).toBe(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(checks()).toBe(3);
    await vi.advanceTimersByTimeAsync(CHECK_EVERY_MS);
    expect(checks()).toBe(4);
  });

  it('keeps what was offered when a later check finds nothing or fails, and takes a newer handle', async () => {
    const { service, shell, warn } = setup();
    const answers: unknown[] = [{ rid: 7, version: '1.1.7' }, null, 'update manifest unreachable', { rid: 9, version: '1.1.8' }];
    shell.on('plugin:updater|check', () => {
      const next = answers.shift();
      if (typeof next === 'string') throw next;
      return next;
    });

    await service.checkNow();
    expect(service.available()).toBe('1.1.7');
    await service.checkNow();
    expect(service.available()).toBe('1.1.7');
    expect(service.checkError()).toBeNull();

    await service.checkNow();
    expect(service.checkError()).toBe('update manifest unreachable');
    expect(warn).toHaveBeenCalledWith('[desktop-update] check failed', 'update manifest unreachable');
    expect(service.available()).toBe('1.1.7');

    shell.on('plugin:updater|download_and_install', () => {
      throw 'stop here';
    });
    await service.install();
    expect(shell.calls.at(-1)!.args['rid']).toBe(7);

    await service.checkNow();
    expect(service.checkError()).toBeNull();
    expect(service.available()).toBe('1.1.8');
    await service.install();
    expect(shell.calls.at(-1)!.args['rid']).toBe(9);
  });

  it('an error object gives its message to checkError', async () => {
    const { service, shell } = setup();
    shell.on('plugin:updater|check', () => {
      throw new Error('bad manifest');
    });
    await service.checkNow();
    expect(service.checkError()).toBe('bad manifest');
  });

  it('a program its user cannot replace is offered nothing, and the check says the package manager updates it', async () => {
    const { service, shell, warn } = setup();
    shell.on('plugin:updater|check', () => {
      throw 'managed: cannot write the folder of /usr/bin/sormelin-register: Permission denied';
    });
    await service.checkNow();
    expect(service.checkError()).toBe(PACKAGE_MANAGED);
    expect(service.available()).toBeNull();
    expect(warn).toHaveBeenCalledWith('[desktop-update] check failed', expect.stringContaining('/usr/bin/sormelin-register'));
  });

  it('installs through a fresh channel, then restarts, and stays installing while the program goes down', async () => {
    const { service, shell } = setup();
    shell.on('plugin:updater|check', () => ({ rid: 7, version: '1.1.7' }));
    const restarted = deferred<null>();
    shell.on('plugin:updater|download_and_install', () => null);
    shell.on('plugin:process|restart', () => restarted.promise);
    await service.checkNow();

    const install = service.install();
    expect(service.installing()).toBe(true);
    await service.install();
    await service.checkNow();
    await settle();
    expect(shell.names()).toEqual(['plugin:updater|check', 'plugin:updater|download_and_install', 'plugin:process|restart']);
    const args = shell.calls[1]!.args;
    expect(Object.keys(args).sort()).toEqual(['onEvent', 'rid']);
    expect(args['rid']).toBe(7);
    expect(args['onEvent']).toEqual({ channel: expect.any(Number) });
    expect(shell.calls[2]!.args).toEqual({});

    restarted.resolve(null);
    await install;
    expect(service.installing()).toBe(true);
    expect(service.error()).toBeNull();
  });

  const install = 'plugin:updater|download_and_install';
  const restart = 'plugin:process|restart';
  it.each<[string, string, string, string]>([
    ['the download', install, 'network: cannot download the update: HTTP 404 for https://zimbrel.example/x', INSTALL_FAILED],
    ['the signature', install, "signature: the update's signature does not verify", INSTALL_UNSIGNED],
    ['the disk', install, 'disk: cannot write /opt/sormelin/.sormelin-register.update-Ab12Cd: No space left on device', INSTALL_DISK],
    ['the rights on the folder', install, 'managed: cannot write the folder of /usr/bin/sormelin-register: Permission denied', PACKAGE_MANAGED],
    ['a second install', install, 'refused: an update is being installed already', INSTALL_REFUSED],
    ['an unnamed problem', install, 'Command plugin:updater|download_and_install not allowed by ACL', INSTALL_FAILED],
    ['a problem of no known name', install, 'constructor: x', INSTALL_FAILED],
    ['the restart after the install', restart, 'cannot start the program again: No such file or directory', RESTART_FAILED],
  ])(
    'a failure of %s shows its own text and offers the same update again',
    async (_name, failing, reason, shown) => {
      const { service, shell, warn } = setup();
      shell.on('plugin:updater|check', () => ({ rid: 7, version: '1.1.7' }));
      shell.on(install, () => null);
      shell.on(restart, () => null);
      shell.on(failing, () => {
        throw reason;
      });
      await service.checkNow();
      await service.install();
      expect(warn).toHaveBeenCalledWith('[desktop-update] install failed', reason);
      expect(service.error()).toBe(shown);
      expect(service.installing()).toBe(false);
      expect(service.available()).toBe('1.1.7');

      shell.on(failing, () => null);
      await service.install();
      expect(service.error()).toBeNull();
      expect(shell.calls.filter((c) => c.cmd === 'plugin:updater|download_and_install').map((c) => c.args['rid'])).toEqual([7, 7]);
    },
  );

  it('installs nothing before a check has offered a version', async () => {
    const { service, shell } = setup();
    await service.install();
    expect(shell.calls).toEqual([]);
    expect(service.installing()).toBe(false);
  });
});

describe('DesktopUpdateService in the Android packaging', () => {
  const androidManifest = (android: unknown) => () => json({ version: '9.9.9', android });

  function android(manifest: Setup['manifest'], running = '1.1.6') {
    const s = setup({ android: true, manifest });
    s.shell.on('plugin:app|version', () => running);
    s.shell.on('plugin:opener|open_url', () => null);
    return s;
  }

  it('checks 3 s after start, and when the page comes into view more than 30 minutes after the last check began', async () => {
    vi.useFakeTimers({ now: 10_000_000 });
    const { service, fetches } = android(androidManifest(undefined));
    service.start();

    // Before the first timed check the last check is at 0: a visible page checks at once.
    setVisibility('visible');
    await settle();
    expect(fetches).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(3_000);
    expect(fetches).toHaveLength(2);
    expect(fetches[1]).toEqual({ url: UPDATE_MANIFEST_URL, init: { method: 'GET', cache: 'no-store' } });

    await vi.advanceTimersByTimeAsync(29 * MINUTE);
    setVisibility('visible');
    await settle();
    expect(fetches).toHaveLength(2);
    setVisibility('hidden');
    await vi.advanceTimersByTimeAsync(2 * MINUTE);
    setVisibility('hidden');
    await settle();
    expect(fetches).toHaveLength(2);
    setVisibility('visible');
    await settle();
    expect(fetches).toHaveLength(3);
  });

  it('offers a newer package and hands its address to the system on install', async () => {
    const { service, shell } = android(androidManifest({ version: '1.1.7', url: 'https://zimbrel.example/desktop/Sormelin-POS.apk' }));
    await service.checkNow();
    expect(service.serverVersion()).toBe('1.1.7');
    expect(service.available()).toBe('1.1.7');
    await service.install();
    expect(shell.calls.at(-1)).toEqual({ cmd: 'plugin:opener|open_url', args: { url: 'https://zimbrel.example/desktop/Sormelin-POS.apk' } });
    expect(service.installing()).toBe(false);
  });

  it.each<[string, unknown, string | null, string | null]>([
    ['the running version', { version: '1.1.6', url: 'https://zimbrel.example/a.apk' }, '1.1.6', null],
    ['no android entry', undefined, null, null],
    ['a newer version without an address', { version: '1.1.7' }, '1.1.7', '1.1.7'],
  ])('a manifest with %s is no failure', async (_name, entry, serverVersion, available) => {
    const { service, shell } = android(androidManifest(entry));
    await service.checkNow();
    expect(service.checkError()).toBeNull();
    expect(service.serverVersion()).toBe(serverVersion);
    expect(service.available()).toBe(available);
    await service.install();
    expect(shell.names()).not.toContain('plugin:opener|open_url');
  });

  it.each<[string, () => Response, string]>([
    ['a 404', () => json({}, 404), 'HTTP 404'],
    ['a server error', () => json({}, 503), 'HTTP 503'],
    ['an android entry without a version', androidManifest({ url: 'https://zimbrel.example/a.apk' }), 'the manifest names no Android version'],
    ['an android version that is not text', androidManifest({ version: 117 }), 'the manifest names no Android version'],
  ])('%s fails the check with its reason', async (_name, manifest, reason) => {
    const { service, warn } = android(manifest);
    await service.checkNow();
    expect(service.checkError()).toBe(reason);
    expect(warn).toHaveBeenCalledWith('[desktop-update] check failed', expect.any(Error));
    expect(service.available()).toBeNull();
  });

  it('a body that is not JSON fails the check with the parser\'s text', async () => {
    const { service } = android(() => new Response('<html>', { status: 200 }));
    await service.checkNow();
    expect(service.checkError()).toMatch(/JSON/);
  });

  it('a failure of the system opener reaches the caller and changes nothing', async () => {
    const { service, shell } = android(androidManifest({ version: '1.1.7', url: 'https://zimbrel.example/a.apk' }));
    shell.on('plugin:opener|open_url', () => {
      throw 'no handler for this address';
    });
    await service.checkNow();
    await expect(service.install()).rejects.toBe('no handler for this address');
    expect(service.error()).toBeNull();
    expect(service.available()).toBe('1.1.7');
  });

  it('asks the running version on every check that finds an android entry', async () => {
    const { service, shell } = android(androidManifest({ version: '1.1.7' }));
    await service.checkNow();
    await service.checkNow();
    expect(shell.names().filter((n) => n === 'plugin:app|version')).toHaveLength(2);
  });
});
