import { ChangeDetectionStrategy, Component, DestroyRef, effect, inject, input, signal } from '@angular/core';

import { PictureSource, type PictureLease } from './picture-source';

/**
 * A picture from an address, or the placeholder (the projected content, "▣" without any) while
 * there is none, while it loads, and when it cannot be loaded or shown.
 */
@Component({
  selector: 'app-picture',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    @if (url(); as src) {
      <img [src]="src" [alt]="alt()" decoding="async" (error)="url.set(null)" />
    } @else {
      <span class="picture-placeholder" aria-hidden="true"><ng-content>▣</ng-content></span>
    }
  `,
  styles: `
    :host { display: inline-flex; align-items: center; justify-content: center; overflow: hidden; }
    img { width: 100%; height: 100%; object-fit: contain; }
    .picture-placeholder { color: var(--muted); }
  `,
})
export class PictureComponent {
  readonly src = input<string | null | undefined>(null);
  readonly alt = input('');

  protected readonly url = signal<string | null>(null);

  private readonly source = inject(PictureSource);
  private lease: PictureLease | null = null;

  constructor() {
    effect(() => {
      const address = this.src();
      this.lease?.release();
      this.url.set(null);
      const lease = this.source.acquire(address);
      this.lease = lease;
      void lease.url.then((url) => {
        if (this.lease === lease) this.url.set(url);
      });
    });
    inject(DestroyRef).onDestroy(() => {
      this.lease?.release();
      this.lease = null;
    });
  }
}
