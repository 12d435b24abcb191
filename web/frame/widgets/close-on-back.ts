import { ApplicationRef, DestroyRef, Directive, ElementRef, inject, output, type OnDestroy } from '@angular/core';

import { OverlayBackStack, type OverlayClose, type OverlayOptions, type OverlayRelease } from './overlay-back-stack';

/**
 * Gives the overlay being created a place on the back stack for as long as it exists, so that the
 * device's Back runs `close`, its cancel, instead of leaving the page under it; leaving the page
 * runs it too, and so does Escape when `options.escape` says so. This holds on every screen: a
 * phone turned on its side is wider than the phone layout and has the same Back. After a Back or an Escape the
 * page is brought up to date at once: an overlay still there then cannot close now (the terminal is
 * working, a print runs) and keeps its place, so the page stays where it is; a cancel may say so
 * itself by returning false. Call it from a constructor.
 */
export function closeOnBack(close: OverlayClose, options?: OverlayOptions): void {
  const app = inject(ApplicationRef);
  let open = true;
  const release = inject(OverlayBackStack).register((why) => {
    if (close(why) === false) return false;
    if (why !== 'leave' && open) app.tick();
    return !open;
  }, options);
  inject(DestroyRef).onDestroy(() => {
    open = false;
    release();
  });
}

/**
 * The same place on the back stack for an element that is no dialog (a list dropped down over the
 * page, a question in the page): while it is shown and the topmost, Back and Escape emit `back`,
 * and the page hides it.
 */
@Directive({ selector: '[appCloseOnBack]' })
export class CloseOnBackDirective {
  readonly back = output<void>();

  constructor() {
    closeOnBack(() => this.back.emit(), { escape: () => true });
  }
}

/**
 * The same place on the back stack for a `<details>` that opens over the page (a menu, a help
 * note): while it is open, Back and Escape close it, and so does a click outside it, which goes no
 * further: heard on the window before anything else, it is stopped there, its default action with
 * it. Its own toggle, a click inside it or leaving the page closes it as before.
 */
@Directive({ selector: 'details[appDetailsOnBack]', host: { '(toggle)': 'toggled()' } })
export class DetailsOnBackDirective implements OnDestroy {
  private readonly details: HTMLDetailsElement = inject(ElementRef).nativeElement;
  private readonly stack = inject(OverlayBackStack);
  private readonly window = this.details.ownerDocument.defaultView;
  private readonly outside = (event: Event) => this.pressedOutside(event);
  private release: OverlayRelease | null = null;

  protected toggled(): void {
    if (this.details.open && !this.release) {
      this.listen(true);
      this.release = this.stack.register(
        (why) => {
          // On Back and on leaving the page the stack has let it go already; on Escape it goes as it toggles.
          if (why !== 'escape') this.release = null;
          this.details.open = false;
        },
        { escape: () => true },
      );
    } else if (!this.details.open && this.release) {
      const release = this.release;
      this.release = null;
      release();
    }
    if (!this.details.open) this.listen(false);
  }

  ngOnDestroy(): void {
    this.release?.();
    this.listen(false);
  }

  private listen(on: boolean): void {
    for (const type of ['pointerdown', 'mousedown', 'click'] as const) {
      if (on) this.window?.addEventListener(type, this.outside, true);
      else this.window?.removeEventListener(type, this.outside, true);
    }
  }

  /** A press outside the open panel reaches nothing; its click closes the panel. */
  private pressedOutside(event: Event): void {
    if (!this.details.open || (event.target instanceof Node && this.details.contains(event.target))) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    if (event.type === 'click') this.details.open = false;
  }
}
