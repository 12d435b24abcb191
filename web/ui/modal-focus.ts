import { ConfigurableFocusTrapFactory, type ConfigurableFocusTrap } from '@angular/cdk/a11y';
import {
  ApplicationRef,
  DOCUMENT,
  Directive,
  ElementRef,
  afterNextRender,
  booleanAttribute,
  inject,
  input,
  type OnChanges,
  type OnDestroy,
  type OnInit,
} from '@angular/core';

import { OverlayBackStack, type OverlayCloseReason, type OverlayRelease } from './overlay-back-stack';

/**
 * An overlay's own cancel, as its cancel button runs it: for the device's Back, for Escape, for its
 * page being left, or for a click outside an overlay that closes on one (`'outside'`). It returns
 * false when the overlay cannot close now (the terminal is working); it then stays and so does the page.
 */
export type ModalCancel = (why: OverlayCloseReason) => boolean | void;

/** Controls whose own Enter (press, follow, open, new line) a dialog leaves to them. */
const OWN_ENTER = 'button, a[href], select, textarea, summary';

/**
 * Whether an Enter belongs to the focused control inside the dialog rather than to the dialog:
 * Enter on a cancel or remove button presses that button, never the dialog's confirmation.
 */
export function enterBelongsToControl(event: KeyboardEvent, dialog: Element | null | undefined): boolean {
  const target = event.target;
  if (!dialog || !(target instanceof Element) || !dialog.contains(target)) return false;
  const control = target.closest(OWN_ENTER);
  return control !== null && dialog.contains(control);
}

/**
 * What every dialog, sheet, question, keypad, list, menu and help panel over the page shares: its
 * place among the page's overlays while it is open, given its cancel (`[appModalFocus]="cancel"`).
 * The device's Back and Escape run that cancel while it is the topmost, and Back leaves the page
 * only once no overlay is open. An overlay whose cancel cannot close it at the moment (the terminal
 * is working) keeps the page where it is. Leaving the page cancels it the same way, so no question
 * follows the cashier to another page; `modalFollowsPage` marks one that goes along when the
 * register itself moves to another page.
 *
 * A modal dialog also holds the focus, as the CDK's dialog keeps it: the focus moves into the dialog
 * when it opens (unless the dialog has already put it on one of its fields), Tab and Shift+Tab go
 * round inside it, focus that lands outside comes back, and on close the focus returns to where it
 * was. Dialogs opened over another take the focus from it and hand it back when they close.
 *
 * An overlay that is no dialog (`modalTrap="false"`: a list dropped down, a sheet, a menu) leaves
 * the focus where it is. Such an overlay that is a state of an element always in the page says
 * when it is open with `modalOpen`; it is an overlay only then. `[modalEscape]="false"` leaves
 * Escape to the focused control inside it (a search field clears itself), and `modalOutside` makes
 * a press outside it reach nothing while it is the topmost, its click running the cancel. The
 * overlay stack decides both, for the topmost overlay only.
 */
@Directive({ selector: '[appModalFocus]' })
export class ModalFocusDirective implements OnInit, OnChanges, OnDestroy {
  readonly appModalFocus = input.required<ModalCancel>();
  readonly modalFollowsPage = input(false, { transform: booleanAttribute });
  readonly modalTrap = input(true, { transform: booleanAttribute });
  readonly modalEscape = input(true, { transform: booleanAttribute });
  readonly modalOutside = input(false, { transform: booleanAttribute });
  readonly modalOpen = input(true, { transform: booleanAttribute });

  private readonly element: HTMLElement = inject(ElementRef).nativeElement;
  private readonly document = inject(DOCUMENT);
  private readonly app = inject(ApplicationRef);
  private readonly stack = inject(OverlayBackStack);
  private readonly traps = inject(ConfigurableFocusTrapFactory);
  /** A modal dialog's hold on the focus; none for an overlay that is no dialog. */
  private trap: ConfigurableFocusTrap | null = null;
  private readonly before = this.document.activeElement;
  private detach: (() => void) | null = null;
  private started = false;

  constructor() {
    afterNextRender(() => {
      if (!this.trap) return;
      this.trap.attachAnchors();
      if (!this.element.contains(this.document.activeElement)) this.element.focus();
    });
  }

  ngOnInit(): void {
    // A trap takes the focus as soon as it is made, so only a modal dialog makes one.
    if (this.modalTrap()) {
      this.element.setAttribute('tabindex', '-1');
      this.trap = this.traps.create(this.element, { defer: true });
    }
    this.started = true;
    this.sync();
  }

  ngOnChanges(): void {
    if (this.started) this.sync();
  }

  ngOnDestroy(): void {
    this.detach?.();
    if (!this.trap) return;
    this.trap.destroy();
    const active = this.document.activeElement;
    const held = active === null || active === this.document.body || this.element.contains(active);
    if (held && this.before instanceof HTMLElement && this.before.isConnected) this.before.focus();
  }

  private sync(): void {
    if (this.modalOpen() && !this.detach) this.attach();
    else if (!this.modalOpen()) this.detach?.();
  }

  /**
   * Takes a place among the page's overlays. After a Back or an Escape the page is brought up to
   * date at once: an overlay still open then cannot close now and keeps its place, so the page
   * stays where it is; a cancel may say so itself by returning false.
   */
  private attach(): void {
    const place = { open: true };
    const release: OverlayRelease = this.stack.register(
      (why) => {
        if (this.appModalFocus()(why) === false) return false;
        if (why !== 'leave' && place.open) this.app.tick();
        return !place.open;
      },
      {
        followsPage: () => this.modalFollowsPage(),
        escape: () => this.modalEscape(),
        outside: () => this.modalOutside(),
        element: this.element,
      },
    );
    this.detach = () => {
      place.open = false;
      this.detach = null;
      release();
    };
  }
}
