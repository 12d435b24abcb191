export type {
  ExitSlipView,
  HazineReceiptView,
  KitchenTicketView,
  PishFaktorLineView,
  PishFaktorView,
  PrintContext,
  PrintWidths,
  ReceiptLineView,
  ReceiptOptions,
  ReceiptView,
  ShiftHazineNoeView,
  ShiftReportView,
} from './print-views';
export { escapeHtml, formatPrintDateTime, hazineNoeLabel, hazineNoeLabels } from './print-text';
export { paymentLabel, saleReceiptView } from './sale-receipt-view';
export { exitSlipFromGhabz, exitSlipFromSale } from './exit-slip-view';
export { hazineReceiptView, pishFaktorView } from './money-document-views';
export {
  receiptBodyClass,
  receiptPlainBody,
  receiptTableBody,
  receiptTemplates,
  renderReceiptHtml,
} from './receipt-template';
export { renderKitchenTicketHtml } from './kitchen-ticket-template';
export {
  renderShiftReportHtml,
  shiftReportLayout,
  type ShiftReportLayout,
  type ShiftReportLine,
} from './shift-report-template';
export {
  docHeader,
  renderExitSlipHtml,
  renderHazineReceiptHtml,
  renderPishFaktorHtml,
} from './document-templates';
export { calibrationSheetHtml } from './calibration-sheet';
export { documentHtml } from './document-page';
export { htmlToEscPos, PRINTED_WIDTH_TOO_SMALL, type EscPosOptions } from './html-to-escpos';
export { NO_PRINTER_FOUND, NoPrinterError, POS_PRINTER, type PosPrinter, type PrintOptions } from './pos-printer';
export { ReceiptPrinter, type DeviceRecord } from './receipt-printer';
export {
  DesktopReceiptPrinter,
  RASTER_FAILED_WARNING,
  SILENT_PRINT_FAILED_WARNING,
} from './desktop-receipt-printer';
export { hostPrintCommands, type PrintHost, type PrinterDeps } from './print-platform';
export {
  baseContentWidthMm,
  defaultContentWidthMm,
  isThermalDriver,
  rasterDpi,
  virtualPrinterPattern,
} from './print-widths';
export {
  RECEIPT_PRINT_FAILED,
  ReceiptPromptService,
  SLIP_PRINT_FAILED,
  type ReceiptPromptOptions,
} from './receipt-prompt.service';
export { ReceiptPromptComponent } from './receipt-prompt';
