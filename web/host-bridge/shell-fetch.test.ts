import { base64ToBytes, bytesToBase64 } from './base64';
import { FakeShell, deferred } from './fake-shell';
import { makeInvoke } from './shell';
import { type FetchHead, createShellFetch } from './shell-fetch';

const head = (over: Partial<FetchHead> = {}): FetchHead => ({
  status: 200,
  statusText: 'OK',
  url: 'https://shop.example/api/v1/ping',
  headers: [['content-type', 'application/json']],
  rid: 7,
  ...over,
});

/** A host that answers one request with the given head and body pieces. */
function fakeHost(answer: FetchHead = head(), pieces: string[] = []) {
  const shell = new FakeShell();
  const queue = [...pieces];
  shell
    .on('plugin:http|fetch', () => 7)
    .on('plugin:http|fetch_send', () => answer)
    .on('plugin:http|fetch_read_body', () => {
      const text = queue.shift();
      return text === undefined
        ? { data: '', end: true }
        : { data: bytesToBase64(new TextEncoder().encode(text)), end: false };
    })
    .on('plugin:http|fetch_cancel', () => null)
    .on('plugin:http|fetch_cancel_body', () => null);
  return { shell, fetch: createShellFetch(makeInvoke(shell)) };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

describe('the shell HTTP fetch', () => {
  it('hands method, address, merged headers and body to the host and streams the answer back', async () => {
    const { shell, fetch } = fakeHost(
      head({
        status: 201,
        statusText: 'Created',
        headers: [
          ['x-total', '3'],
          ['set-cookie', 'a=1'],
        ],
      }),
      ['{"ok":', 'true}'],
    );
    const request = new Request('https://shop.example/api/v1/faktor', {
      method: 'POST',
      headers: { 'X-Device-Token': 'tok' },
    });
    const response = await fetch(request, {
      method: 'PUT',
      headers: { 'Content-Type': 'application/json', 'X-Device-Token': 'tok' },
      body: JSON.stringify({ mablagh: '1500000' }),
    });

    const config = shell.calls[0].args['clientConfig'] as Record<string, unknown>;
    expect(config['method']).toBe('PUT');
    expect(config['url']).toBe('https://shop.example/api/v1/faktor');
    expect(config['headers']).toEqual([
      ['content-type', 'application/json'],
      ['x-device-token', 'tok'],
    ]);
    expect(new TextDecoder().decode(base64ToBytes(config['data'] as string))).toBe(
      '{"mablagh":"1500000"}',
    );

    expect(response.status).toBe(201);
    expect(response.statusText).toBe('Created');
    expect(response.url).toBe('https://shop.example/api/v1/ping');
    expect(response.headers.get('x-total')).toBe('3');
    expect(await response.json()).toEqual({ ok: true });
    expect(shell.names()).toEqual([
      'plugin:http|fetch',
      'plugin:http|fetch_send',
      'plugin:http|fetch_read_body',
      'plugin:http|fetch_read_body',
      'plugin:http|fetch_read_body',
    ]);
  });

  it('sends no body for a GET and carries binary answers byte for byte', async () => {
    const bytes = new Uint8Array(70_000).map((_, i) => (i * 31) % 256);
    const shell = new FakeShell()
      .on('plugin:http|fetch', () => 1)
      .on('plugin:http|fetch_send', () => head({ rid: 1 }));
    let sent = false;
    shell.on('plugin:http|fetch_read_body', () => {
      if (sent) return { data: '', end: true };
      sent = true;
      return { data: bytesToBase64(bytes), end: false };
    });
    const response = await createShellFetch(makeInvoke(shell))('https://shop.example/logo');
    expect((shell.calls[0].args['clientConfig'] as Record<string, unknown>)['data']).toBeNull();
    expect(new Uint8Array(await response.arrayBuffer())).toEqual(bytes);
  });

  it.each([101, 103, 204, 205, 304])(
    'gives status %i no body and releases it at the host',
    async (status) => {
      const { shell, fetch } = fakeHost(head({ status, statusText: '' }), ['never read']);
      const response = await fetch('https://shop.example/x');
      expect(response.status).toBe(status);
      expect(response.body).toBeNull();
      expect(shell.names()).toContain('plugin:http|fetch_cancel_body');
      expect(shell.names()).not.toContain('plugin:http|fetch_read_body');
    },
  );

  it('fails like a network failure when the host refuses or cannot send', async () => {
    const refused = new FakeShell().on('plugin:http|fetch', () => {
      throw 'url not allowed on the configured scope: ftp://shop.example/';
    });
    await expect(
      createShellFetch(makeInvoke(refused))('https://shop.example/'),
    ).rejects.toThrowError(
      new TypeError('url not allowed on the configured scope: ftp://shop.example/'),
    );

    const down = new FakeShell()
      .on('plugin:http|fetch', () => 1)
      .on('plugin:http|fetch_send', () => {
        throw 'Could not connect to server';
      });
    await expect(
      createShellFetch(makeInvoke(down))('https://shop.example/'),
    ).rejects.toBeInstanceOf(TypeError);
  });

  it('errors the body stream when the host fails while the body arrives', async () => {
    const { shell, fetch } = fakeHost(head(), ['part']);
    const response = await fetch('https://shop.example/x');
    shell.on('plugin:http|fetch_read_body', () => {
      throw 'connection reset';
    });
    await expect(response.text()).rejects.toThrowError('connection reset');
  });

  it('releases the body at the host when the reader cancels it', async () => {
    const { shell, fetch } = fakeHost(head(), ['a', 'b', 'c']);
    const response = await fetch('https://shop.example/x');
    await response.body!.cancel();
    expect(shell.calls.at(-1)).toEqual({ cmd: 'plugin:http|fetch_cancel_body', args: { rid: 7 } });
  });
});

describe('aborting a shell fetch', () => {
  it('before the call asks nothing of the host', async () => {
    const { shell, fetch } = fakeHost();
    const controller = new AbortController();
    controller.abort();
    await expect(
      fetch('https://shop.example/x', { signal: controller.signal }),
    ).rejects.toThrowError('Request cancelled');
    expect(shell.calls).toEqual([]);
  });

  it('while the request is sent fails at once and cancels it at the host', async () => {
    const { shell, fetch } = fakeHost();
    const pending = deferred<FetchHead>();
    shell.on('plugin:http|fetch_send', () => pending.promise);
    const controller = new AbortController();
    const result = fetch('https://shop.example/x', { signal: controller.signal });
    await flush();
    controller.abort();
    await expect(result).rejects.toMatchObject({
      name: 'AbortError',
      message: 'Request cancelled',
    });
    expect(shell.calls.at(-1)).toEqual({ cmd: 'plugin:http|fetch_cancel', args: { rid: 7 } });
  });

  it('before the host has named the request cancels it once it is named', async () => {
    const { shell, fetch } = fakeHost();
    const rid = deferred<number>();
    shell.on('plugin:http|fetch', () => rid.promise);
    const controller = new AbortController();
    const result = fetch(new Request('https://shop.example/x', { signal: controller.signal }));
    await flush();
    controller.abort();
    await expect(result).rejects.toThrowError('Request cancelled');
    rid.resolve(9);
    await flush();
    expect(shell.calls.at(-1)).toEqual({ cmd: 'plugin:http|fetch_cancel', args: { rid: 9 } });
    expect(shell.names()).not.toContain('plugin:http|fetch_send');
  });

  it('while the body arrives errors the stream and drops the rest at the host', async () => {
    const { shell, fetch } = fakeHost(head(), ['first']);
    const controller = new AbortController();
    const response = await fetch('https://shop.example/x', { signal: controller.signal });
    const reader = response.body!.getReader();
    expect(new TextDecoder().decode((await reader.read()).value)).toBe('first');
    shell.on('plugin:http|fetch_read_body', () => new Promise(() => {}));
    const next = reader.read();
    controller.abort();
    await expect(next).rejects.toThrowError('Request cancelled');
    expect(shell.names()).toContain('plugin:http|fetch_cancel_body');
  });

  it('after the body has ended changes nothing', async () => {
    const { shell, fetch } = fakeHost(head(), ['all']);
    const controller = new AbortController();
    const response = await fetch('https://shop.example/x', { signal: controller.signal });
    expect(await response.text()).toBe('all');
    const before = shell.calls.length;
    controller.abort();
    expect(shell.calls.length).toBe(before);
  });
});
