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

import { ModalFocusDirective } from '../../ui/modal-focus';
import { PosIconComponent } from '../../ui/pos-icon';
import { CAMERA_PLATFORM } from './camera-platform';
import { CameraSession } from './camera-session';
import { ScanFeedback } from './scan-feedback';
import type { ScanHandler, ScanResult } from './scan-result';
import { scannerMessage } from './scanner-message';

/** Full-screen camera picture that reads barcodes and hands each new one to the page's handler. */
@Component({
  selector: 'app-camera-scanner',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ModalFocusDirective, PosIconComponent],
  templateUrl: './camera-scanner.html',
  styleUrl: './camera-scanner.css',
})
export class CameraScannerComponent {
  readonly continuous = input(true, { transform: booleanAttribute });
  readonly handler = input.required<ScanHandler>();
  readonly closed = output<void>();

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

  private session: CameraSession | null = null;
  private ended = false;

  constructor() {
    const platform = inject(CAMERA_PLATFORM);
    const feedback = inject(ScanFeedback);
    afterNextRender(() => {
      if (this.ended) return;
      this.session = new CameraSession(
        platform,
        this.video().nativeElement,
        {
          continuous: this.continuous(),
          handler: (code) => this.handler()(code),
          feedback: (ok) => feedback.give(ok),
        },
        {
          started: (torch) => {
            this.torchSupported.set(torch);
            this.starting.set(false);
          },
          failed: (message) => {
            this.starting.set(false);
            this.error.set(message);
          },
          result: (result, count) => {
            this.last.set(result);
            this.count.set(count);
          },
          closeRequested: () => this.finish(),
        },
      );
      void this.session.open();
    });
    inject(DestroyRef).onDestroy(() => this.teardown());
  }

  /**
   * Escape, and so the device's Back, stops the camera at once: a picture left running would go on
   * adding what it sees.
   */
  protected readonly onCancel = () => this.finish();

  /** Closes by the user's button or by a result: the page hears of it through `closed`. */
  protected finish(): void {
    if (this.ended) return;
    this.teardown();
    this.closed.emit();
  }

  protected async toggleTorch(): Promise<void> {
    const on = !this.torchOn();
    if (await this.session?.setTorch(on)) this.torchOn.set(on);
    else this.torchSupported.set(false);
  }

  private teardown(): void {
    this.ended = true;
    this.session?.close();
    this.session = null;
  }
}
