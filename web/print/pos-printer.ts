import { InjectionToken } from '@angular/core';

import type { PrinterInfo } from '../host-bridge/host-bridge';
import type {
  ExitSlipView,
  HazineReceiptView,
  KitchenTicketView,
  PishFaktorView,
  ReceiptOptions,
  ReceiptView,
  ShiftReportView,
} from './print-views';

/** What the cashier is told when a print the register makes on its own finds no printer at all. */
export const NO_PRINTER_FOUND = 'چاپگری پیدا نشد؛ رسید چاپ نشد.';

/** An automatic print on a register without any printer: the document was not printed. */
export class NoPrinterError extends Error {
  constructor() {
    super(NO_PRINTER_FOUND);
    this.name = 'NoPrinterError';
  }
}

export interface PrintOptions {
  /**
   * The register prints this on its own (after a card sale, at a shift's close, after a money
   * document), not because the cashier asked. Inside the desktop shell, with no printer installed,
   * such a print fails with `NoPrinterError` instead of opening the system's print dialog.
   */
  readonly automatic?: boolean;
}

/**
 * The register's printer as pages use it. Each print resolves once the document has been handed to
 * a print path; on the desktop it fails only when the device record or a template fails, since a
 * failed raster or silent print falls through to the next path.
 */
export interface PosPrinter {
  /** The paper width W in millimetres. */
  readonly widthMm: number;
  /** The printable content width C in millimetres, worked out again before every print. */
  readonly contentMm: number;

  printReceipt(view: ReceiptView, options?: PrintOptions): Promise<void>;
  printKitchenTicket(view: KitchenTicketView): Promise<void>;
  printShiftReport(view: ShiftReportView, options?: PrintOptions): Promise<void>;
  printExitSlip(view: ExitSlipView, options?: PrintOptions): Promise<void>;
  printHazineReceipt(view: HazineReceiptView, options?: PrintOptions): Promise<void>;
  printPishFaktor(view: PishFaktorView): Promise<void>;
  printCalibration(): Promise<void>;

  setWidthMm(mm: number): void;
  defaultContentWidthMm(paperMm: number): number;

  renderReceiptHtml(view: ReceiptView, options: ReceiptOptions): string;
  renderKitchenTicketHtml(view: KitchenTicketView): string;
  renderShiftReportHtml(view: ShiftReportView): string;
  renderExitSlipHtml(view: ExitSlipView): string;
  renderHazineReceiptHtml(view: HazineReceiptView): string;
  renderPishFaktorHtml(view: PishFaktorView): string;
  documentHtml(body: string, bodyClass: string, forDialog: boolean): string;

  /** Desktop only: the driver's figures of a printer ("" for the default one), null when the lookup failed. */
  infoFor?(printerName: string | null | undefined): Promise<PrinterInfo | null>;
  /** Desktop only: forgets every driver lookup, so the next print asks the driver again. */
  forgetDriverWidths?(): void;
}

/** The one printer of the page; the application config picks the desktop or the browser class. */
export const POS_PRINTER = new InjectionToken<PosPrinter>('POS_PRINTER');
