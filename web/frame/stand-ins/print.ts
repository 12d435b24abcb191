// Stand-ins for the printer behind POS_PRINTER and the receipt prompt until the print area provides them.
import { Component, InjectionToken, inject } from '@angular/core';

export class ReceiptPrinter {}
export class DesktopReceiptPrinter extends ReceiptPrinter {}

export const POS_PRINTER = new InjectionToken<ReceiptPrinter>('POS_PRINTER');

/** Renders nothing: no receipt question is ever pending. */
@Component({ selector: 'app-receipt-prompt', template: '' })
export class ReceiptPromptComponent {
  protected readonly printer = inject(POS_PRINTER);
}
