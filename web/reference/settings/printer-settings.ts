import { computed, signal } from '@angular/core';

import type { PosPrinter } from '../../print';
import {
  readPrintContentWidthMm,
  readPrintCut,
  readPrinterName,
  readPrinterWidthMm,
  readPrintMode,
  type DeviceMeta,
  type PrintMode,
} from '../../store';
import {
  clampContentWidth,
  driverMismatch,
  effectiveContentWidth,
  parseTypedWidth,
  suggestedPrinter,
  type DriverFigures,
  type PaperMm,
} from './print-width-rules';
import type { SettingsHost } from './settings-host';

export const DRIVER_READ_FAILED = 'مشخصات درایور این چاپگر خوانده نشد؛ عرض را دستی تنظیم کنید.';
export const CALIBRATION_SENT = 'برگهٔ آزمایشی فرستاده شد؛ هر دو لبهٔ کادر را روی کاغذ بررسی کنید.';
export const CALIBRATION_FAILED = 'چاپ انجام نشد؛ روشن بودن و اتصال چاپگر را بررسی کنید.';
export const NO_PRINTER_INSTALLED = 'چاپگری روی این دستگاه پیدا نشد؛ رسیدها با پنجرهٔ چاپ سیستم چاپ میشوند.';

/** The system's default printer and its print driver, named after the system the register runs on. */
export function systemPrintLabels(isWindows: boolean): { defaultPrinter: string; driverMode: string } {
  const system = isWindows ? 'ویندوز' : 'سیستم';
  return { defaultPrinter: `چاپگر پیشفرض ${system}`, driverMode: `سازگار — از طریق درایور ${system}` };
}

export interface PrinterSettingsDeps {
  store: { setMeta(patch: Partial<DeviceMeta>): Promise<unknown> };
  printer: PosPrinter;
  host: Pick<SettingsHost, 'isDesktop' | 'isAndroid' | 'isWindows' | 'listPrinters' | 'printerInfo'>;
}

/**
 * The printer part of the settings page: the chosen printer and its driver's figures, the paper
 * and the printable width, the print mode and the cut. Every change is stored at once.
 */
export class PrinterSettings {
  readonly printers = signal<string[]>([]);
  /** The list was read and names no printer at all; a list not read says nothing. */
  readonly noPrinterInstalled = signal(false);
  readonly printerName = signal('');
  readonly driver = signal<DriverFigures | null>(null);
  readonly driverError = signal<string | null>(null);
  readonly paperMm = signal<PaperMm>(80);
  readonly contentAuto = signal(true);
  readonly contentWidth = signal(72);
  readonly printMode = signal<PrintMode>('auto');
  readonly printCut = signal(true);
  readonly printNote = signal<string | null>(null);

  /** The driver line is read on the desktop only, and not in the Android packaging. */
  readonly readsDriver: boolean;
  readonly labels: { defaultPrinter: string; driverMode: string };

  readonly widthInForce = computed(() =>
    effectiveContentWidth(this.paperMm(), this.contentAuto(), this.contentWidth(), this.driver()),
  );
  readonly mismatch = computed(() => driverMismatch(this.paperMm(), this.driver()));
  readonly suggestion = computed(() =>
    this.mismatch()
      ? suggestedPrinter(
          this.printers().filter((name) => name !== this.printerName()),
          this.paperMm(),
          this.driver()?.name ?? null,
        )
      : null,
  );

  constructor(private readonly deps: PrinterSettingsDeps) {
    this.readsDriver = deps.host.isDesktop && !deps.host.isAndroid;
    this.labels = systemPrintLabels(deps.host.isWindows);
  }

  /** Takes the stored values and hands the paper to the printer. */
  load(meta: Partial<DeviceMeta>): void {
    const paper = readPrinterWidthMm(meta);
    const manual = readPrintContentWidthMm(meta);
    this.paperMm.set(paper);
    this.printerName.set(readPrinterName(meta));
    this.printMode.set(readPrintMode(meta));
    this.printCut.set(readPrintCut(meta));
    this.contentAuto.set(!manual);
    this.contentWidth.set(manual || this.deps.printer.defaultContentWidthMm(paper));
    this.deps.printer.setWidthMm(paper);
  }

  /** The installed printers, read after the version (whose failure leaves them unread). */
  async loadPrinters(): Promise<void> {
    const printers = await this.deps.host.listPrinters();
    this.printers.set(printers);
    this.noPrinterInstalled.set(printers.length === 0);
  }

  async refreshDriverInfo(): Promise<void> {
    if (!this.readsDriver) return;
    try {
      const info = await this.deps.host.printerInfo(this.printerName() || null);
      this.driver.set({ name: info.name, paperWidthMm: info.paperWidthMm, printableWidthMm: info.printableWidthMm });
      this.driverError.set(null);
    } catch {
      this.driver.set(null);
      this.driverError.set(DRIVER_READ_FAILED);
    }
  }

  async choosePrinter(name: string): Promise<void> {
    this.printerName.set(name);
    await this.deps.store.setMeta({ printerName: name });
    this.deps.printer.forgetDriverWidths?.();
    await this.refreshDriverInfo();
  }

  async useSuggestedPrinter(): Promise<void> {
    const name = this.suggestion();
    if (name !== null) await this.choosePrinter(name);
  }

  async choosePaper(paper: PaperMm): Promise<void> {
    this.paperMm.set(paper);
    this.deps.printer.setWidthMm(paper);
    await this.deps.store.setMeta({ printerWidthMm: paper });
    if (!this.contentAuto()) await this.setContentWidth(this.contentWidth());
  }

  async setAuto(auto: boolean): Promise<void> {
    if (auto) {
      this.contentAuto.set(true);
      await this.deps.store.setMeta({ printContentWidthMm: null });
      return;
    }
    const inForce = this.widthInForce();
    this.contentAuto.set(false);
    await this.setContentWidth(inForce);
  }

  stepContentWidth(deltaMm: number): Promise<void> {
    return this.setContentWidth(this.contentWidth() + deltaMm);
  }

  /** A typed width; anything that is not a number leaves the width as it is. */
  async typeContentWidth(text: string): Promise<void> {
    const value = parseTypedWidth(text);
    if (value !== null) await this.setContentWidth(value);
  }

  async setContentWidth(mm: number): Promise<void> {
    const width = clampContentWidth(mm, this.paperMm());
    this.contentWidth.set(width);
    await this.deps.store.setMeta({ printContentWidthMm: width });
  }

  async setPrintMode(mode: PrintMode): Promise<void> {
    this.printMode.set(mode);
    await this.deps.store.setMeta({ printMode: mode });
  }

  async setPrintCut(cut: boolean): Promise<void> {
    this.printCut.set(cut);
    await this.deps.store.setMeta({ printCut: cut });
  }

  async calibrationPrint(): Promise<void> {
    this.printNote.set(null);
    try {
      await this.deps.printer.printCalibration();
      this.printNote.set(CALIBRATION_SENT);
    } catch (error) {
      console.warn('[settings] calibration print failed', error);
      this.printNote.set(CALIBRATION_FAILED);
    }
  }
}
