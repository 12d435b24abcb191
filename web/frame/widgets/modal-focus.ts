import { ConfigurableFocusTrapFactory } from '@angular/cdk/a11y';
import { DOCUMENT, Directive, ElementRef, afterNextRender, booleanAttribute, inject, input, type OnDestroy } from '@angular/core';

import { closeOnBack } from './close-on-back';
import type { OverlayCloseReason } from './overlay-back-stack';

/**
 * A dialog's own cancel, as its cancel button runs it. It returns false when the dialog cannot
 * close now (the terminal is working); the dialog then stays and so does the page.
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
 * What every modal dialog, sheet, question, keypad and overlay of the register shares.
 *
 * Its hold on the focus, as the CDK's dialog keeps it: the focus moves into the dialog when it opens
 * (unless the dialog has already put it on one of its fields), Tab and Shift+Tab go round inside it,
 * focus that lands outside comes back, and on close the focus returns to where it was. Dialogs
 * opened over another take the focus from it and hand it back when they close.
 *
 * Its place among the page's overlays while it is open, given its cancel (`[appModalFocus]="cancel"`):
 * the device's Back and Escape run that cancel while it is the topmost, and Back leaves the page
 * only once no dialog is open. A dialog whose cancel cannot close it at the moment (the terminal is
 * working) keeps the page where it is. Leaving the page cancels it the same way, so no question
 * follows the cashier to another page; `modalFollowsPage` marks a dialog that goes along when the
 * register itself moves to another page.
 */
@Directive({
  selector: '[appModalFocus]',
  host: { tabindex: '-1' },
})
export class ModalFocusDirective implements OnDestroy {
  readonly appModalFocus = input.required<ModalCancel>();
  readonly modalFollowsPage = input(false, { transform: booleanAttribute });

  private readonly element: HTMLElement = inject(ElementRef).nativeElement;
  private readonly document = inject(DOCUMENT);
  private readonly trap = inject(ConfigurableFocusTrapFactory).create(this.element, { defer: true });
  private readonly before = this.document.activeElement;

  constructor() {
    afterNextRender(() => {
      this.trap.attachAnchors();
      if (!this.element.contains(this.document.activeElement)) this.element.focus();
    });
    closeOnBack((why) => this.appModalFocus()(why), { followsPage: () => this.modalFollowsPage(), escape: () => true });
  }

  ngOnDestroy(): void {
    this.trap.destroy();
    const active = this.document.activeElement;
    const held = active === null || active === this.document.body || this.element.contains(active);
    if (held && this.before instanceof HTMLElement && this.before.isConnected) this.before.focus();
  }
}
