import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { describe, expect, it, vi } from 'vitest';

import { PictureComponent } from './picture';
import { PICTURE_PLATFORM, type PicturePlatform } from './picture-platform';
import { PICTURE_TIME_LIMIT_MS, PictureSource } from './picture-source';

/** A platform whose fetches answer when the test says, with object URLs counted. */
function fakePlatform(viaHost: boolean) {
  const answers = new Map<string, { resolve: (r: Response) => void; reject: (e: unknown) => void; signal: AbortSignal }>();
  const live = new Set<string>();
  const timers: (() => void)[] = [];
  let made = 0;
  const platform: PicturePlatform = {
    viaHost,
    fetch: vi.fn(
      (url: string, init: RequestInit) =>
        new Promise<Response>((resolve, reject) => {
          const signal = init.signal!;
          signal.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
          answers.set(url, { resolve, reject, signal });
        }),
    ),
    createObjectURL: () => {
      const url = `blob:app/${++made}`;
      live.add(url);
      return url;
    },
    revokeObjectURL: (url) => live.delete(url),
    setTimeout: (run) => timers.push(run),
    clearTimeout: () => {},
  };
  const settle = () => new Promise((r) => setTimeout(r, 0));
  return { platform, answers, live, timers, settle };
}

const png = () => new Response(new Uint8Array([137, 80, 78, 71]), { headers: { 'content-type': 'image/png' } });

describe('PictureSource', () => {
  function source(viaHost: boolean) {
    const fake = fakePlatform(viaHost);
    TestBed.configureTestingModule({ providers: [{ provide: PICTURE_PLATFORM, useValue: fake.platform }] });
    return { ...fake, pictures: TestBed.inject(PictureSource) };
  }

  it.each([
    ['a server address in a plain browser', false, 'https://shop.example/p/1.jpg', 'https://shop.example/p/1.jpg'],
    ['a data: address inside the host', true, 'data:image/png;base64,AA==', 'data:image/png;base64,AA=='],
    ['no address', true, '  ', null],
  ])('uses %s without fetching', async (_case, viaHost, address, url) => {
    const { pictures, platform } = source(viaHost);
    expect(await pictures.acquire(address).url).toBe(url);
    expect(platform.fetch).not.toHaveBeenCalled();
  });

  it('inside the host fetches an address once for all its showings and frees it after the last', async () => {
    const { pictures, platform, answers, live } = source(true);
    const address = 'http://192.168.1.5/kala/7.png';
    const first = pictures.acquire(address);
    const second = pictures.acquire(address);
    answers.get(address)!.resolve(png());
    const [a, b] = await Promise.all([first.url, second.url]);
    expect(a).toMatch(/^blob:/);
    expect(b).toBe(a);
    expect(platform.fetch).toHaveBeenCalledTimes(1);
    first.release();
    first.release();
    expect(live.has(a!)).toBe(true);
    second.release();
    expect(live.size).toBe(0);
    // Shown again later, it is fetched again.
    void pictures.acquire(address);
    expect(platform.fetch).toHaveBeenCalledTimes(2);
  });

  it.each([
    ['a failing answer', (a: { resolve: (r: Response) => void }) => a.resolve(new Response('', { status: 404 }))],
    ['a network failure', (a: { reject: (e: unknown) => void }) => a.reject(new TypeError('refused'))],
  ])('gives the placeholder for %s', async (_case, answer) => {
    const { pictures, answers, live } = source(true);
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const lease = pictures.acquire('https://shop.example/x.jpg');
    answer(answers.get('https://shop.example/x.jpg')! as never);
    expect(await lease.url).toBeNull();
    expect(live.size).toBe(0);
  });

  it('gives up a picture at its time limit, and one no longer shown while it arrives', async () => {
    const { pictures, answers, live, timers } = source(true);
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const slow = pictures.acquire('https://shop.example/slow.jpg');
    timers[0]();
    expect(answers.get('https://shop.example/slow.jpg')!.signal.aborted).toBe(true);
    expect(await slow.url).toBeNull();

    const gone = pictures.acquire('https://shop.example/gone.jpg');
    gone.release();
    expect(answers.get('https://shop.example/gone.jpg')!.signal.aborted).toBe(true);
    expect(await gone.url).toBeNull();
    expect(live.size).toBe(0);
    expect(PICTURE_TIME_LIMIT_MS).toBeGreaterThan(0);
  });
});

@Component({
  imports: [PictureComponent],
  template: `@if (shown()) {<app-picture [src]="src()" alt="چای" />}`,
})
class Host {
  readonly src = signal<string | null>(null);
  readonly shown = signal(true);
}

describe('PictureComponent', () => {
  it('shows the placeholder without an address or when the picture fails, and frees it when gone', async () => {
    const fake = fakePlatform(true);
    TestBed.configureTestingModule({ providers: [{ provide: PICTURE_PLATFORM, useValue: fake.platform }] });
    const fixture = TestBed.createComponent(Host);
    const root = fixture.nativeElement as HTMLElement;
    await fixture.whenStable();
    expect(root.querySelector('.picture-placeholder')!.textContent).toBe('▣');

    fixture.componentInstance.src.set('https://shop.example/1.png');
    await fixture.whenStable();
    fake.answers.get('https://shop.example/1.png')!.resolve(png());
    await fake.settle();
    await fixture.whenStable();
    const img = root.querySelector('img')!;
    expect([img.getAttribute('src'), img.alt]).toEqual(['blob:app/1', 'چای']);

    img.dispatchEvent(new Event('error'));
    await fixture.whenStable();
    expect(root.querySelector('img')).toBeNull();
    expect(root.querySelector('.picture-placeholder')).not.toBeNull();

    fixture.componentInstance.shown.set(false);
    await fixture.whenStable();
    expect(fake.live.size).toBe(0);
  });
});
