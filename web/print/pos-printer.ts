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

  printReceipt(view: ReceiptView): Promise<void>;
  printKitchenTicket(view: KitchenTicketView): Promise<void>;
  printShiftReport(view: ShiftReportView): Promise<void>;
  printExitSlip(view: ExitSlipView): Promise<void>;
  printHazineReceipt(view: HazineReceiptView): Promise<void>;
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
