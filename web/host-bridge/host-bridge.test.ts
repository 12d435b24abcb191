import { FakeShell } from './fake-shell';
import {
  type BridgeWindow,
  Channel,
  cardReaderProbe,
  createHostBridge,
  defaultServer,
  invoke,
  isAndroidShell,
  isDesktopShell,
  notInShell,
} from './host-bridge';

function fakeWindow(overrides: Partial<BridgeWindow> = {}): BridgeWindow {
  return {
    fetch: vi.fn(async () => new Response('page')) as unknown as typeof fetch,
    navigator: { userAgent: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15' },
    location: { origin: 'app://localhost' },
    ...overrides,
  };
}

describe('shell detection', () => {
  const android = 'Mozilla/5.0 (Linux; ANDROID 14) AppleWebKit/537.36';
  it.each([
    ['no window object', undefined, false, false],
    ['a plain browser', fakeWindow(), false, false],
    ['a plain Android browser', fakeWindow({ navigator: { userAgent: android } }), false, false],
    ['the desktop shell', fakeWindow({ __SORMELIN__: new FakeShell() }), true, false],
    [
      'the Android shell',
      fakeWindow({ __SORMELIN__: new FakeShell(), navigator: { userAgent: android } }),
      true,
      true,
    ],
  ])('%s', (_, win, desktop, androidShell) => {
    const bridge = createHostBridge(win);
    expect(bridge.isDesktopShell).toBe(desktop);
    expect(bridge.isAndroidShell).toBe(androidShell);
  });

  it('outside the shell the module answers as a plain browser', async () => {
    expect(isDesktopShell).toBe(false);
    expect(isAndroidShell).toBe(false);
    await expect(invoke('list_printers')).rejects.toBe(notInShell);
    await expect(cardReaderProbe()).resolves.toBe(false);
  });

  it('offers the vendor server as an https origin without a path', () => {
    expect(new URL(defaultServer).origin).toBe(defaultServer);
    expect(defaultServer.startsWith('https://')).toBe(true);
  });
});

describe('androidPrint', () => {
  it('throws when the packaging put no print bridge into the page', () => {
    expect(() => createHostBridge(fakeWindow()).androidPrint('<p>x</p>', 72)).toThrowError(
      'SorPrint bridge missing',
    );
  });

  it('hands html and width to the bridge at once', () => {
    const print = vi.fn(() => 'ignored');
    createHostBridge(fakeWindow({ SorPrint: { print } })).androidPrint('<p>x</p>', 72);
    expect(print).toHaveBeenCalledWith('<p>x</p>', 72);
  });
});

describe('host command wrappers', () => {
  function bridgeWith(reply: unknown = null) {
    const shell = new FakeShell();
    for (const cmd of [
      'list_printers',
      'printer_info',
      'print_raw',
      'print_html',
      'card_reader_sale',
      'card_reader_sale_state',
      'slept_since_boot',
    ]) {
      shell.on(cmd, () => reply);
    }
    return { shell, bridge: createHostBridge(fakeWindow({ __SORMELIN__: shell })) };
  }

  type Bridge = ReturnType<typeof createHostBridge>;
  it.each<[string, (b: Bridge) => Promise<unknown>, string, Record<string, unknown>]>([
    ['listPrinters', (b) => b.listPrinters(), 'list_printers', {}],
    [
      'printerInfo of a name',
      (b) => b.printerInfo('XP-80'),
      'printer_info',
      { printerName: 'XP-80' },
    ],
    [
      'printerInfo of an empty name',
      (b) => b.printerInfo(''),
      'printer_info',
      { printerName: null },
    ],
    ['printerInfo of null', (b) => b.printerInfo(null), 'printer_info', { printerName: null }],
    ['printerInfo of nothing', (b) => b.printerInfo(), 'printer_info', { printerName: null }],
    [
      'printRaw of three bytes',
      (b) => b.printRaw('', new Uint8Array([27, 64, 255])),
      'print_raw',
      { printerName: null, data: [27, 64, 255] },
    ],
    [
      'invokePrintHtml keeps an empty name',
      (b) => b.invokePrintHtml('<p/>', '', 80),
      'print_html',
      { html: '<p/>', printerName: '', widthMm: 80 },
    ],
    [
      'invokePrintHtml sends no name when it is absent',
      (b) => b.invokePrintHtml('<p/>', undefined, 58),
      'print_html',
      { html: '<p/>', widthMm: 58 },
    ],
    [
      'cardReaderSale',
      (b) => b.cardReaderSale({ amount: '1200000' }),
      'card_reader_sale',
      { payload: { amount: '1200000' } },
    ],
    [
      'cardReaderSale of null',
      (b) => b.cardReaderSale(null),
      'card_reader_sale',
      { payload: null },
    ],
    ['cardReaderSaleState reading only', (b) => b.cardReaderSaleState(), 'card_reader_sale_state', { forget: null }],
    [
      'cardReaderSaleState forgetting a stored answer',
      (b) => b.cardReaderSaleState('0190f1c2a3b4c5d6e7f8'),
      'card_reader_sale_state',
      { forget: '0190f1c2a3b4c5d6e7f8' },
    ],
    ['sleptSinceBoot', (b) => b.sleptSinceBoot(), 'slept_since_boot', {}],
  ])('%s', async (_, call, cmd, args) => {
    const { shell, bridge } = bridgeWith();
    await call(bridge);
    expect(shell.calls).toEqual([{ cmd, args }]);
  });

  it('sends data as a plain array of numbers', async () => {
    const { shell, bridge } = bridgeWith();
    await bridge.printRaw('XP-80', new Uint8Array([1, 2, 3]));
    expect(Array.isArray(shell.calls[0].args['data'])).toBe(true);
  });

  it('passes the reply and the error text on unchanged', async () => {
    const info = {
      name: 'XP-80',
      paperWidthMm: 80,
      printableWidthMm: 72,
      offsetLeftMm: 4,
      dpi: 203,
    };
    await expect(bridgeWith(info).bridge.printerInfo('XP-80')).resolves.toEqual(info);
    const shell = new FakeShell().on('printer_info', () => {
      throw 'printer «XP-80» not found';
    });
    const bridge = createHostBridge(fakeWindow({ __SORMELIN__: shell }));
    await expect(bridge.printerInfo('XP-80')).rejects.toBe('printer «XP-80» not found');
  });

  it.each<[string, (args: Record<string, unknown>) => unknown, boolean]>([
    ['approved', () => ({ outcome: 'approved' }), true],
    ['declined', () => ({ outcome: 'declined' }), false],
    ['uncertain', () => ({ outcome: 'uncertain', message: 'bridge missing' }), false],
    ['a null reply', () => null, false],
    [
      'a rejected call',
      () => {
        throw 'Command card_reader_probe not allowed';
      },
      false,
    ],
  ])('cardReaderProbe with %s', async (_, handler, expected) => {
    const shell = new FakeShell().on('card_reader_probe', handler);
    const bridge = createHostBridge(fakeWindow({ __SORMELIN__: shell }));
    await expect(bridge.cardReaderProbe()).resolves.toBe(expected);
    expect(shell.calls).toEqual([{ cmd: 'card_reader_probe', args: {} }]);
  });
});

describe('channels', () => {
  it('travel as their id and receive what the host delivers until closed', async () => {
    const shell = new FakeShell().on('plugin:updater|download_and_install', () => null);
    const bridge = createHostBridge(fakeWindow({ __SORMELIN__: shell }));
    const seen: unknown[] = [];
    const channel = new Channel((m) => seen.push(m));
    await bridge.invoke('plugin:updater|download_and_install', { onEvent: channel, rid: 4 });
    expect(shell.calls[0].args).toEqual({ onEvent: { channel: channel.id }, rid: 4 });

    const registry = (globalThis as Record<string, unknown>)['__SORMELIN_CHANNELS__'] as {
      deliver(id: number, m: unknown): void;
    };
    registry.deliver(channel.id, { event: 'Progress', chunkLength: 10 });
    channel.close();
    registry.deliver(channel.id, { event: 'Finished' });
    expect(seen).toEqual([{ event: 'Progress', chunkLength: 10 }]);
  });
});

describe('installFetchBridge', () => {
  function installed() {
    const shell = new FakeShell()
      .on('plugin:http|fetch', () => 1)
      .on('plugin:http|fetch_send', () => ({
        status: 204,
        statusText: 'No Content',
        url: '',
        headers: [],
        rid: 1,
      }))
      .on('plugin:http|fetch_cancel_body', () => null);
    const win = fakeWindow({ __SORMELIN__: shell });
    const previous = win.fetch;
    createHostBridge(win).installFetchBridge();
    return { shell, win, previous };
  }

  it.each<[string, RequestInfo | URL, boolean]>([
    ['the shop server over https', 'https://shop.example:8443/api/v1/x', true],
    ['a LAN server over plain http', 'HTTP://192.168.1.20:8080/api', true],
    ['a URL object', new URL('https://shop.example/a'), true],
    ['a request object', new Request('https://shop.example/b'), true],
    ['a host that only begins with a local name', 'https://app.localhost.evil.example/', true],
    ['the page origin', 'app://localhost/index.html', false],
    ['a relative address', '/fonts/Vazirmatn-Regular.woff2', false],
    ['the command channel host', 'http://ipc.localhost/cmd', false],
    ['the content host in capitals', 'HTTPS://APP.LOCALHOST', false],
    ['the asset host with a port', 'http://asset.localhost:80/x', false],
    ['a data address', 'data:text/plain,hi', false],
  ])('%s', async (_, input, throughHost) => {
    const { shell, win, previous } = installed();
    await win.fetch(input);
    expect(shell.names().includes('plugin:http|fetch')).toBe(throughHost);
    expect(vi.mocked(previous).mock.calls.length).toBe(throughHost ? 0 : 1);
    if (!throughHost) expect(vi.mocked(previous).mock.calls[0][0]).toBe(input);
  });

  it('leaves a plain browser fetch alone, and installs only once', () => {
    const win = fakeWindow();
    const original = win.fetch;
    createHostBridge(win).installFetchBridge();
    expect(win.fetch).toBe(original);

    const shellWin = fakeWindow({ __SORMELIN__: new FakeShell() });
    const bridge = createHostBridge(shellWin);
    bridge.installFetchBridge();
    const first = shellWin.fetch;
    bridge.installFetchBridge();
    expect(shellWin.fetch).toBe(first);
  });
});
