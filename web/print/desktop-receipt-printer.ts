import type { PrinterInfo } from '../host-bridge/host-bridge';
import { readPrintContentWidthMm, readPrintCut, readPrinterName, readPrintMode } from '../store';
import { NoPrinterError, type PrintOptions } from './pos-printer';
import { inlineProductLogo } from './product-logo';
import { type DeviceRecord, ReceiptPrinter } from './receipt-printer';
import { isThermalDriver, rasterDpi } from './print-widths';

export const RASTER_FAILED_WARNING = '[desktop-print] ESC/POS raster failed, printing through the driver';
export const SILENT_PRINT_FAILED_WARNING = '[desktop-print] silent print failed, using the print dialog';

/** What the host answers for a queue without a driver: it reports no resolution. */
const RAW_QUEUE_ANSWER = 'printer reported no resolution';

interface DriverAnswer {
  readonly info: PrinterInfo | null;
  readonly raw: boolean;
}

/** The host rejects with its plain error text; a page's own failure carries it as a message. */
const errorText = (error: unknown): string => (error instanceof Error ? error.message : String(error));

/**
 * The printer inside the shell: ESC/POS raster straight to a receipt printer, else the driver's
 * silent print, else the print dialog; in the Android packaging the device's print bridge. A failed
 * path never reaches the caller; the next one takes over.
 */
export class DesktopReceiptPrinter extends ReceiptPrinter {
  /** Printer name ("" for the default printer) to its driver's figures, or null when the lookup failed. */
  readonly driverInfo = new Map<string, PrinterInfo | null>();
  /** The printers among them that the host reported as raw queues. */
  private readonly rawQueues = new Set<string>();
  private readonly lookups = new Map<string, Promise<DriverAnswer>>();
  private readonly logoCache = new Map<string, Promise<string>>();

  /** One lookup per printer for the life of the page; a failure is kept too, until `forgetDriverWidths`. */
  infoFor(printerName: string | null | undefined): Promise<PrinterInfo | null> {
    const key = (printerName ?? '').trim();
    if (this.driverInfo.has(key)) return Promise.resolve(this.driverInfo.get(key) ?? null);
    return this.lookUp(key).then((answer) => answer.info);
  }

  /**
   * Whether the host reported the printer as a raw queue: one without a driver, which reports no
   * resolution. Such a queue passes the bytes it gets to the printer as they are, so it is given
   * the raster; a page for a driver would print as the driver's language, gibberish on a receipt printer.
   */
  private async isRawQueue(printerName: string | null): Promise<boolean> {
    const key = (printerName ?? '').trim();
    if (this.driverInfo.has(key)) return this.rawQueues.has(key);
    return (await this.lookUp(key)).raw;
  }

  private lookUp(key: string): Promise<DriverAnswer> {
    let lookup = this.lookups.get(key);
    if (!lookup) {
      lookup = this.deps.host.printerInfo(key || null).then(
        (info) => ({ info, raw: false }),
        (error: unknown) => ({ info: null, raw: errorText(error) === RAW_QUEUE_ANSWER }),
      );
      this.lookups.set(key, lookup);
      const started = lookup;
      void lookup.then((answer) => {
        // A lookup that outlived `forgetDriverWidths` answers its callers but is not kept.
        if (this.lookups.get(key) !== started) return;
        this.lookups.delete(key);
        this.driverInfo.set(key, answer.info);
        if (answer.raw) this.rawQueues.add(key);
      });
    }
    return lookup;
  }

  /**
   * Asked afresh for every automatic print, since a printer may be installed while the register
   * runs. A list that cannot be read counts as a printer: the print then takes its usual paths.
   */
  private anyPrinterInstalled(): Promise<boolean> {
    return this.deps.host.listPrinters().then(
      (names) => names.length > 0,
      () => true,
    );
  }

  forgetDriverWidths(): void {
    this.driverInfo.clear();
    this.rawQueues.clear();
    this.lookups.clear();
  }

  /**
   * A manual width above 0 never gives way to the driver's, even when it is out of range and the
   * base rule replaces it by the default: the operator chose not to trust the driver.
   */
  override async resolveContentWidthMm(record: DeviceRecord): Promise<number> {
    const base = await super.resolveContentWidthMm(record);
    const manual = readPrintContentWidthMm(record);
    if (this.deps.host.isAndroidShell || (manual !== null && manual > 0)) return base;
    const info = await this.infoFor(readPrinterName(record));
    return info && info.printableWidthMm > 20 && info.printableWidthMm <= this.widthMm ? info.printableWidthMm : base;
  }

  override async printHtml(body: string, bodyClass: string, options: PrintOptions = {}): Promise<void> {
    const { host, document } = this.deps;
    if (options.automatic && !host.isAndroidShell && !(await this.anyPrinterInstalled())) throw new NoPrinterError();
    const record = await this.deps.store.getMeta();
    if (host.isAndroidShell) {
      const page = this.documentHtml(body, bodyClass, false);
      const html = await inlineProductLogo(page, document.baseURI, this.deps.fetch, this.logoCache);
      await host.androidPrint(html, record.printerWidthMm ?? this.widthMm);
      return;
    }
    const html = this.documentHtml(body, bodyClass, false);
    const mode = readPrintMode(record);
    const printer = readPrinterName(record) || null;
    if (mode !== 'driver') {
      const info = await this.infoFor(printer);
      if (mode === 'escpos' || isThermalDriver(info) || (info === null && (await this.isRawQueue(printer)))) {
        try {
          const options = { widthMm: this.contentMm, dpi: rasterDpi(info), cut: readPrintCut(record) };
          await host.printRaw(printer, await host.htmlToEscPos(html, options));
          return;
        } catch (error) {
          console.warn(RASTER_FAILED_WARNING, error);
        }
      }
    }
    try {
      await host.invokePrintHtml(html, printer, this.contentMm);
      return;
    } catch (error) {
      console.warn(SILENT_PRINT_FAILED_WARNING, error);
    }
    await super.printHtml(body, bodyClass);
  }
}
