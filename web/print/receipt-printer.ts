import type { DeviceMeta } from '../store';
import { calibrationSheetHtml } from './calibration-sheet';
import { documentHtml } from './document-page';
import { greyLogoDataUrl } from './grey-logo';
import { renderExitSlipHtml, renderHazineReceiptHtml, renderPishFaktorHtml } from './document-templates';
import { renderKitchenTicketHtml } from './kitchen-ticket-template';
import type {
  ExitSlipView,
  HazineReceiptView,
  KitchenTicketView,
  PishFaktorView,
  ReceiptOptions,
  ReceiptView,
  ShiftReportView,
} from './print-views';
import { receiptBodyClass, renderReceiptHtml } from './receipt-template';
import { renderShiftReportHtml } from './shift-report-template';
import type { PosPrinter, PrintOptions } from './pos-printer';
import { injectPrinterDeps, type PrinterDeps } from './print-platform';
import { printThroughDialog } from './print-dialog';
import { baseContentWidthMm, defaultContentWidthMm } from './print-widths';

export type DeviceRecord = Partial<DeviceMeta>;

/**
 * The printer of a plain browser: every document goes through the print dialog. Creating one does
 * no work; each print reads the device record afresh, so a settings change applies to the next print.
 */
export class ReceiptPrinter implements PosPrinter {
  widthMm = 80;
  contentMm = 72;
  private greyLogo: { source: string; grey: Promise<string | null> } | null = null;

  constructor(protected readonly deps: PrinterDeps = injectPrinterDeps()) {}

  setWidthMm(mm: number): void {
    this.widthMm = mm;
  }

  defaultContentWidthMm(paperMm: number): number {
    return defaultContentWidthMm(paperMm);
  }

  /** Reads the device record and fixes W and C for the print that follows. */
  async prepareJob(): Promise<DeviceRecord> {
    const record = await this.deps.store.getMeta();
    const paper = record.printerWidthMm;
    if (typeof paper === 'number' && paper > 0) this.widthMm = paper;
    this.contentMm = await this.resolveContentWidthMm(record);
    return record;
  }

  async resolveContentWidthMm(record: DeviceRecord): Promise<number> {
    return baseContentWidthMm(record, this.widthMm);
  }

  /**
   * Sends one page body down the print paths; here only the print dialog. A browser cannot tell
   * whether a printer is installed, so an automatic print opens the dialog too.
   */
  printHtml(body: string, bodyClass: string, _options: PrintOptions = {}): Promise<void> {
    return printThroughDialog(this.deps.document, this.documentHtml(body, bodyClass, true));
  }

  documentHtml(body: string, bodyClass: string, forDialog: boolean): string {
    return documentHtml(body, bodyClass, forDialog, { widthMm: this.widthMm, contentMm: this.contentMm });
  }

  async printReceipt(view: ReceiptView, options: PrintOptions = {}): Promise<void> {
    const record = await this.prepareJob();
    const receipt: ReceiptOptions = {
      template: record.receiptTemplate || 'jadvali',
      header: record.receiptHeader ?? '',
      footer: record.receiptFooter ?? '',
      companyLogo: await this.companyLogoForPrint(),
    };
    await this.printHtml(this.renderReceiptHtml(view, receipt), receiptBodyClass(receipt.template), options);
  }

  /**
   * The stored logo in grey, made once per logo. A logo that cannot be made grey is left off the
   * receipt: it would not print as itself anyway, and the receipt matters more.
   */
  private async companyLogoForPrint(): Promise<string | null> {
    const source = (await this.deps.store.getCompanyLogo())?.dataUrl;
    if (!source) return null;
    if (this.greyLogo?.source !== source) {
      const make = this.deps.greyLogo ?? ((url: string) => greyLogoDataUrl(url, this.deps.document));
      const grey = make(source).catch((error: unknown) => {
        console.warn('[print] the company logo cannot be printed', error);
        return null;
      });
      this.greyLogo = { source, grey };
    }
    return this.greyLogo.grey;
  }

  printKitchenTicket(view: KitchenTicketView): Promise<void> {
    return this.printDocument(() => this.renderKitchenTicketHtml(view));
  }

  printShiftReport(view: ShiftReportView, options: PrintOptions = {}): Promise<void> {
    return this.printDocument(() => this.renderShiftReportHtml(view), options);
  }

  printExitSlip(view: ExitSlipView, options: PrintOptions = {}): Promise<void> {
    return this.printDocument(() => this.renderExitSlipHtml(view), options);
  }

  printHazineReceipt(view: HazineReceiptView, options: PrintOptions = {}): Promise<void> {
    return this.printDocument(() => this.renderHazineReceiptHtml(view), options);
  }

  printPishFaktor(view: PishFaktorView): Promise<void> {
    return this.printDocument(() => this.renderPishFaktorHtml(view));
  }

  /** The sheet is made after the job is prepared, so it shows the width this very print uses. */
  async printCalibration(): Promise<void> {
    await this.prepareJob();
    await this.printHtml(calibrationSheetHtml(this.contentMm), 'calib');
  }

  renderReceiptHtml(view: ReceiptView, options: ReceiptOptions): string {
    return renderReceiptHtml(view, options);
  }

  renderKitchenTicketHtml(view: KitchenTicketView): string {
    return renderKitchenTicketHtml(view);
  }

  renderShiftReportHtml(view: ShiftReportView): string {
    return renderShiftReportHtml(view);
  }

  renderExitSlipHtml(view: ExitSlipView): string {
    return renderExitSlipHtml(view);
  }

  renderHazineReceiptHtml(view: HazineReceiptView): string {
    return renderHazineReceiptHtml(view);
  }

  renderPishFaktorHtml(view: PishFaktorView): string {
    return renderPishFaktorHtml(view);
  }

  private async printDocument(render: () => string, options: PrintOptions = {}): Promise<void> {
    await this.prepareJob();
    await this.printHtml(render(), '', options);
  }
}
