import { Injectable, inject, signal } from '@angular/core';

import { POS_PRINTER } from './pos-printer';
import type { ExitSlipView, ReceiptView } from './print-views';

export const RECEIPT_PRINT_FAILED = 'چاپ رسید ناموفق بود. فروش ثبت شده است؛ میتوانید چاپ را دوباره امتحان کنید.';
export const SLIP_PRINT_FAILED = 'چاپ قبض خروج ناموفق بود. فروش ثبت شده است؛ میتوانید چاپ را دوباره امتحان کنید.';

export interface ReceiptPromptOptions {
  /** The receipt has already been printed; only the exit slip is still asked for. */
  receiptDone?: boolean;
  /** Why the question is asked after all, shown from the start (an automatic print that failed). */
  error?: string;
}

/**
 * The question "print the receipt?" after a sale. Open while `receipt` is set; the sale is already
 * stored, so a failed print only keeps the question open with its message.
 */
@Injectable({ providedIn: 'root' })
export class ReceiptPromptService {
  private readonly printer = inject(POS_PRINTER);

  readonly receipt = signal<ReceiptView | null>(null);
  readonly slip = signal<ExitSlipView | null>(null);
  readonly receiptDone = signal(false);
  readonly slipDone = signal(false);
  readonly busy = signal(false);
  readonly error = signal('');

  /** Opens the question; a question already open is replaced. */
  ask(receipt: ReceiptView, slip: ExitSlipView | null = null, options: ReceiptPromptOptions = {}): void {
    this.error.set(options.error ?? '');
    this.slip.set(slip);
    this.receiptDone.set(options.receiptDone === true);
    this.slipDone.set(false);
    this.receipt.set(receipt);
  }

  cancel(): void {
    if (!this.busy()) this.close();
  }

  close(): void {
    this.receipt.set(null);
    this.slip.set(null);
    this.error.set('');
  }

  async confirm(): Promise<void> {
    const receipt = this.receipt();
    if (!receipt || this.busy()) return;
    if (this.receiptDone()) return this.confirmSlip();
    await this.run(() => this.printer.printReceipt(receipt), this.receiptDone, RECEIPT_PRINT_FAILED);
  }

  async confirmSlip(): Promise<void> {
    const slip = this.slip();
    if (!this.receipt() || !slip || this.busy()) return;
    await this.run(() => this.printer.printExitSlip(slip), this.slipDone, SLIP_PRINT_FAILED);
  }

  private async run(print: () => Promise<void>, mark: { set(done: boolean): void }, message: string): Promise<void> {
    this.busy.set(true);
    this.error.set('');
    try {
      await print();
      mark.set(true);
      if (this.receiptDone() && (!this.slip() || this.slipDone())) this.close();
    } catch (error) {
      console.warn('[print] receipt prompt print failed', error);
      this.error.set(message);
    } finally {
      this.busy.set(false);
    }
  }
}
