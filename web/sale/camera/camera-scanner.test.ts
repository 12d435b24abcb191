import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { CameraPlatform } from './browser-camera';
import { CAMERA_PLATFORM, CAMERA_SCAN_OFFERED } from './camera-platform';
import { CAMERA_CONSTRAINTS, CAMERA_DENIED } from './camera-start';
import { CameraScanButtonComponent } from './camera-scan-button';
import { CameraScannerComponent } from './camera-scanner';
import type { BarcodeDetectorClass } from './frame-decoder';
import { ScanFeedback } from './scan-feedback';
import type { ScanHandler } from './scan-result';

/** A camera with one video track and a detector that sees whatever `inView` holds. */
function fakeCamera() {
  const track = {
    stop: vi.fn(),
    torch: false,
    getCapabilities: () => ({ torch: true }),
    applyConstraints: vi.fn(async (c: { advanced: Array<{ torch: boolean }> }) => {
      track.torch = c.advanced[0].torch;
    }),
  };
  const stream = { getTracks: () => [track], getVideoTracks: () => [track] } as unknown as MediaStream;
  const camera = {
    inView: null as string | null,
    reads: 0,
    track,
    stream,
    answer: (_s: MediaStream) => {},
    fail: (_e: unknown) => {},
  };
  const Detector = class {
    static getSupportedFormats = async () => ['ean_13'];
    async detect() {
      camera.reads++;
      return camera.inView ? [{ rawValue: camera.inView }] : [];
    }
  } as unknown as BarcodeDetectorClass;
  const getUserMedia = vi.fn(
    () =>
      new Promise<MediaStream>((resolve, reject) => {
        camera.answer = resolve;
        camera.fail = reject;
      }),
  );
  const platform: CameraPlatform = {
    getUserMedia,
    barcodeDetector: Detector,
    loadLibrary: () => Promise.reject(new Error('not in these tests')),
    createCanvas: () => document.createElement('canvas'),
    clock: { now: () => Date.now(), setTimeout: (f, ms) => setTimeout(f, ms), clearTimeout: (h) => clearTimeout(h as number) },
  };
  return { camera, platform, getUserMedia };
}

@Component({
  imports: [CameraScannerComponent],
  template: `
    @if (shown()) {
      <app-camera-scanner [continuous]="continuous()" [handler]="handler" (closed)="closedCount = closedCount + 1" />
    }
  `,
})
class Host {
  readonly shown = signal(true);
  readonly continuous = signal(true);
  respond: ScanHandler = (code) => ({ ok: true, message: `کالا ${code}` });
  readonly handler: ScanHandler = (code) => this.respond(code);
  closedCount = 0;
}

/** Waits until check holds; the ten seconds only end a wait for something that never happens. */
async function until(check: () => boolean, what: string): Promise<void> {
  const deadline = Date.now() + 10_000;
  while (!check() && Date.now() < deadline) await new Promise((r) => setTimeout(r, 5));
  if (!check()) throw new Error(`never happened: ${what}`);
}

describe('CameraScannerComponent', () => {
  let give: ReturnType<typeof vi.fn>;
  beforeEach(() => {
    vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue();
    vi.spyOn(HTMLMediaElement.prototype, 'readyState', 'get').mockReturnValue(4);
    vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => vi.restoreAllMocks());

  async function mount(continuous = true) {
    const fake = fakeCamera();
    give = vi.fn();
    TestBed.configureTestingModule({
      providers: [
        { provide: CAMERA_PLATFORM, useValue: fake.platform },
        { provide: ScanFeedback, useValue: { give } },
      ],
    });
    const fixture = TestBed.createComponent(Host);
    fixture.componentInstance.continuous.set(continuous);
    await fixture.whenStable();
    const root = fixture.nativeElement as HTMLElement;
    const text = (sel: string) => root.querySelector(sel)?.textContent?.trim() ?? null;
    const settle = async () => {
      await new Promise((r) => setTimeout(r, 0));
      await fixture.whenStable();
    };
    return { ...fake, fixture, host: fixture.componentInstance, root, text, settle };
  }

  it('asks for the rear camera by preference, shows each result and closes a single scan on success', async () => {
    const t = await mount(false);
    expect(t.getUserMedia).toHaveBeenCalledWith(CAMERA_CONSTRAINTS);
    expect(t.text('.title')).toBe('اسکن بارکد');
    expect(t.text('.done')).toBe('بستن');
    expect(t.text('.message')).toBe('در حال روشن کردن دوربین…');

    t.camera.answer(t.camera.stream);
    await until(() => t.text('.message') === 'بارکد را داخل کادر بگیرید.', 'the waiting hint');
    expect(t.root.querySelector('video')!.srcObject).toBe(t.camera.stream);

    t.camera.inView = '6260300000016';
    await until(() => t.host.closedCount === 1, 'closed after the scan');
    expect(give).toHaveBeenCalledWith(true);
    expect(t.camera.track.stop).toHaveBeenCalled();
  });

  it('keeps a continuous scan open, counting successes, until its button is pressed', async () => {
    const t = await mount(true);
    t.host.respond = (code) => ({ ok: code !== 'bad', message: code });
    expect(t.text('.title')).toBe('اسکن پیوسته');
    t.camera.answer(t.camera.stream);
    t.camera.inView = 'A';
    await until(() => t.text('.message') === 'A', 'first result');
    t.camera.inView = 'B';
    await until(() => t.text('.message') === 'B، ۲ اسکن', 'second result');
    t.camera.inView = 'bad';
    await until(() => t.text('.message') === 'bad', 'failed result');
    expect(t.root.querySelector('.message')!.classList).toContain('failure');
    expect(t.host.closedCount).toBe(0);

    t.root.querySelector<HTMLButtonElement>('.done')!.click();
    expect(t.host.closedCount).toBe(1);
    expect(t.camera.track.stop).toHaveBeenCalled();
  });

  it('shows why the camera did not start, and scans nothing', async () => {
    const t = await mount();
    t.camera.fail(new DOMException('denied', 'NotAllowedError'));
    await until(() => t.text('.message') === CAMERA_DENIED, 'the denial');
    await new Promise((r) => setTimeout(r, 200));
    expect(t.camera.reads).toBe(0);
    expect(t.text('.done')).toBe('تمام');
  });

  it('stops a camera that answers after the page removed the scanner, without emitting closed', async () => {
    const t = await mount();
    t.host.shown.set(false);
    await t.fixture.whenStable();
    t.camera.answer(t.camera.stream);
    await until(() => t.camera.track.stop.mock.calls.length > 0, 'the late stream stopped');
    expect(t.host.closedCount).toBe(0);
  });

  it('switches the torch, and hides its button when the track refuses', async () => {
    const t = await mount();
    t.camera.answer(t.camera.stream);
    await until(() => t.root.querySelector('.torch') !== null, 'torch button');
    const torch = () => t.root.querySelector<HTMLButtonElement>('.torch');
    expect(torch()!.getAttribute('aria-label')).toBe('چراغ قوه');
    torch()!.click();
    await until(() => torch()?.classList.contains('on') === true, 'torch on');
    expect(t.camera.track.applyConstraints).toHaveBeenLastCalledWith({ advanced: [{ torch: true }] });

    t.camera.track.applyConstraints.mockRejectedValueOnce(new DOMException('no', 'NotSupportedError'));
    torch()!.click();
    await until(() => torch() === null, 'torch button gone');
  });
});

describe('CameraScanButtonComponent', () => {
  @Component({
    imports: [CameraScanButtonComponent],
    template: `<app-camera-scan-button [continuous]="false" [handler]="handler" />`,
  })
  class ButtonHost {
    handler: ScanHandler = () => ({ ok: true, message: '' });
  }

  async function mountButton(offered: boolean) {
    vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue();
    const fake = fakeCamera();
    TestBed.configureTestingModule({
      providers: [
        { provide: CAMERA_SCAN_OFFERED, useValue: offered },
        { provide: CAMERA_PLATFORM, useValue: fake.platform },
      ],
    });
    const fixture = TestBed.createComponent(ButtonHost);
    await fixture.whenStable();
    return { fixture, root: fixture.nativeElement as HTMLElement };
  }

  it('renders nothing where camera scanning is not offered', async () => {
    const { root } = await mountButton(false);
    expect(root.querySelector('button')).toBeNull();
  });

  it('opens the scanner and takes it away again when it closes', async () => {
    const { fixture, root } = await mountButton(true);
    const button = root.querySelector<HTMLButtonElement>('.scan-button')!;
    expect(button.getAttribute('aria-label')).toBe('اسکن بارکد با دوربین');
    button.click();
    await fixture.whenStable();
    expect(root.querySelector('app-camera-scanner .title')!.textContent).toBe('اسکن بارکد');
    root.querySelector<HTMLButtonElement>('app-camera-scanner .done')!.click();
    await fixture.whenStable();
    expect(root.querySelector('app-camera-scanner')).toBeNull();
  });
});
