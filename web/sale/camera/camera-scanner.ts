import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  afterNextRender,
  booleanAttribute,
  computed,
  inject,
  input,
  output,
  signal,
  viewChild,
} from '@angular/core';

import { PosIconComponent } from '../../frame/widgets/pos-icon';
import { CAMERA_PLATFORM } from './camera-platform';
import { CAMERA_CONSTRAINTS, cameraErrorMessage, hasTorch, stopStream } from './camera-start';
import { chooseFrameDecoder } from './frame-decoder';
import { ScanFeedback } from './scan-feedback';
import { ScanLoop } from './scan-loop';
import type { ScanHandler, ScanResult } from './scan-result';
import { scannerMessage } from './scanner-message';

/** HTMLMediaElement.HAVE_CURRENT_DATA: the frame now showing can be read. */
const HAVE_CURRENT_DATA = 2;

/** Full-screen camera picture that reads barcodes and hands each new one to the page's handler. */
@Component({
  selector: 'app-camera-scanner',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [PosIconComponent],
  templateUrl: './camera-scanner.html',
  styleUrl: './camera-scanner.css',
})
export class CameraScannerComponent {
  readonly continuous = input(true, { transform: booleanAttribute });
  readonly handler = input.required<ScanHandler>();
  readonly closed = output<void>();

  private readonly platform = inject(CAMERA_PLATFORM);
  private readonly feedback = inject(ScanFeedback);
  private readonly video = viewChild.required<ElementRef<HTMLVideoElement>>('video');

  protected readonly starting = signal(true);
  protected readonly error = signal<string | null>(null);
  protected readonly last = signal<ScanResult | null>(null);
  protected readonly count = signal(0);
  protected readonly torchSupported = signal(false);
  protected readonly torchOn = signal(false);
  protected readonly message = computed(() =>
    scannerMessage({ starting: this.starting(), error: this.error(), last: this.last(), count: this.count() }),
  );

  private stream: MediaStream | null = null;
  private loop: ScanLoop | null = null;
  private ended = false;

  constructor() {
    afterNextRender(() => void this.start());
    inject(DestroyRef).onDestroy(() => this.teardown());
  }

  /** Closes by the user's button or by a result: the page hears of it through `closed`. */
  protected finish(): void {
    if (this.ended) return;
    this.teardown();
    this.closed.emit();
  }

  protected async toggleTorch(): Promise<void> {
    const track = this.stream?.getVideoTracks()[0];
    if (!track) return;
    const on = !this.torchOn();
    try {
      await track.applyConstraints({ advanced: [{ torch: on } as MediaTrackConstraintSet] });
      this.torchOn.set(on);
    } catch {
      this.torchSupported.set(false);
    }
  }

  private async start(): Promise<void> {
    try {
      const getUserMedia = this.platform.getUserMedia;
      if (!getUserMedia) throw new DOMException('no camera capture', 'NotFoundError');
      const stream = await getUserMedia(CAMERA_CONSTRAINTS);
      if (this.ended) {
        // Closed while the camera was still being asked for: give it back at once.
        stopStream(stream);
        return;
      }
      this.stream = stream;
      const video = this.video().nativeElement;
      video.muted = true;
      video.playsInline = true;
      video.srcObject = stream;
      await this.play(video);
      if (this.ended) return;
      this.torchSupported.set(hasTorch(stream.getVideoTracks()[0]));
      const decode = await chooseFrameDecoder(this.platform);
      if (this.ended) return;
      this.loop = new ScanLoop({
        continuous: this.continuous(),
        handler: (code) => this.handler()(code),
        readFrame: () => (video.readyState >= HAVE_CURRENT_DATA ? decode(video) : Promise.resolve(null)),
        clock: this.platform.clock,
        feedback: (ok) => this.feedback.give(ok),
        report: (result, count) => {
          this.last.set(result);
          this.count.set(count);
        },
        close: () => this.finish(),
      });
      this.starting.set(false);
      this.loop.start();
    } catch (err) {
      if (this.ended) return;
      console.error('[scan] the camera did not start', err);
      stopStream(this.stream);
      this.stream = null;
      this.starting.set(false);
      this.error.set(cameraErrorMessage(err));
    }
  }

  private async play(video: HTMLVideoElement): Promise<void> {
    try {
      await video.play();
    } catch (err) {
      // A picture that will not play still delivers frames once the stream runs; scanning goes on.
      console.warn('[scan] the camera picture did not start playing', err);
    }
  }

  private teardown(): void {
    this.ended = true;
    this.loop?.stop();
    this.loop = null;
    stopStream(this.stream);
    this.stream = null;
    const video = this.video()?.nativeElement;
    if (video) video.srcObject = null;
  }
}
