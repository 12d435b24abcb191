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
export { renderShiftReportHtml } from './shift-report-template';
export {
  docHeader,
  renderExitSlipHtml,
  renderHazineReceiptHtml,
  renderPishFaktorHtml,
} from './document-templates';
export { calibrationSheetHtml } from './calibration-sheet';
export { documentHtml } from './document-page';
export { htmlToEscPos, PRINTED_WIDTH_TOO_SMALL, type EscPosOptions } from './html-to-escpos';
