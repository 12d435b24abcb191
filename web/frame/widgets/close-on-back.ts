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
 * further than that: a shade over the page under it takes the click. Its own toggle, a click inside
 * it or leaving the page closes it as before.
 */
@Directive({ selector: 'details[appDetailsOnBack]', host: { '(toggle)': 'toggled()' } })
export class DetailsOnBackDirective implements OnDestroy {
  private readonly details: HTMLDetailsElement = inject(ElementRef).nativeElement;
  private readonly stack = inject(OverlayBackStack);
  private readonly shade = this.makeShade();
  private release: OverlayRelease | null = null;

  protected toggled(): void {
    if (this.details.open && !this.release) {
      this.placeShade();
      this.release = this.stack.register(
        (why) => {
          // On Back and on leaving the page the stack has let it go already; on Escape it goes as it toggles.
          if (why !== 'escape') this.release = null;
          this.close();
        },
        { escape: () => true },
      );
    } else if (!this.details.open && this.release) {
      const release = this.release;
      this.release = null;
      release();
    }
  }

  ngOnDestroy(): void {
    this.release?.();
    this.shade.remove();
  }

  private close(): void {
    this.details.open = false;
  }

  /** A clear layer over the whole window, under the open panel: a click on it only closes the panel. */
  private makeShade(): HTMLElement {
    const shade = this.details.ownerDocument.createElement('div');
    shade.className = 'details-shade';
    shade.setAttribute('aria-hidden', 'true');
    Object.assign(shade.style, { position: 'fixed', inset: '0', background: 'transparent' });
    shade.addEventListener('click', (event) => {
      event.preventDefault();
      event.stopPropagation();
      this.close();
    });
    return shade;
  }

  /** Right after the summary, under the panel that follows it at the panel's own height. */
  private placeShade(): void {
    const summary = this.details.querySelector(':scope > summary');
    const panel = [...this.details.children].find((child) => child !== summary && child !== this.shade);
    if (panel) {
      const z = getComputedStyle(panel).zIndex;
      this.shade.style.zIndex = z === 'auto' ? '' : z;
    }
    if (this.shade.parentNode !== this.details) {
      if (summary) summary.after(this.shade);
      else this.details.prepend(this.shade);
    }
  }
}
