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
import { SettingWrites, StoredSetting } from './stored-setting';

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
  /** The page's word on refused writes, shared with its other settings. */
  writes?: SettingWrites;
}

/** The printable width: automatic (from the driver or the paper) or the manual width in millimetres. */
interface ContentWidth {
  readonly auto: boolean;
  readonly width: number;
}

/**
 * The printer part of the settings page: the chosen printer and its driver's figures, the paper
 * and the printable width, the print mode and the cut. Every change is stored at once; one the
 * store refuses goes back to the value stored, for the printer too.
 */
export class PrinterSettings {
  readonly printers = signal<string[]>([]);
  /** The list was read and names no printer at all; a list not read says nothing. */
  readonly noPrinterInstalled = signal(false);
  readonly printerName = signal('');
  readonly driver = signal<DriverFigures | null>(null);
  readonly driverError = signal<string | null>(null);
  readonly paperMm = signal<PaperMm>(80);
  private readonly content = signal<ContentWidth>({ auto: true, width: 72 });
  readonly contentAuto = computed(() => this.content().auto);
  readonly contentWidth = computed(() => this.content().width);
  readonly printMode = signal<PrintMode>('auto');
  readonly printCut = signal(true);
  readonly printNote = signal<string | null>(null);
  readonly writes: SettingWrites;

  private readonly name: StoredSetting<string>;
  private readonly paper: StoredSetting<PaperMm>;
  private readonly width: StoredSetting<ContentWidth>;
  private readonly mode: StoredSetting<PrintMode>;
  private readonly cut: StoredSetting<boolean>;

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
    const writes = (this.writes = deps.writes ?? new SettingWrites());
    this.name = new StoredSetting(this.printerName, writes);
    this.paper = new StoredSetting(this.paperMm, writes, (mm) => deps.printer.setWidthMm(mm));
    this.width = new StoredSetting(this.content, writes);
    this.mode = new StoredSetting(this.printMode, writes);
    this.cut = new StoredSetting(this.printCut, writes);
  }

  /** Takes the stored values and hands the paper to the printer. */
  load(meta: Partial<DeviceMeta>): void {
    const paper = readPrinterWidthMm(meta);
    const manual = readPrintContentWidthMm(meta);
    this.paper.load(paper);
    this.name.load(readPrinterName(meta));
    this.mode.load(readPrintMode(meta));
    this.cut.load(readPrintCut(meta));
    this.width.load({ auto: !manual, width: manual || this.deps.printer.defaultContentWidthMm(paper) });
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

  /** Answers whether the change was stored, here and in the setters below. */
  async choosePrinter(name: string): Promise<boolean> {
    if (!(await this.name.change(name, (printerName) => this.store({ printerName })))) return false;
    this.deps.printer.forgetDriverWidths?.();
    await this.refreshDriverInfo();
    return true;
  }

  async useSuggestedPrinter(): Promise<void> {
    const name = this.suggestion();
    if (name !== null) await this.choosePrinter(name);
  }

  async choosePaper(paper: PaperMm): Promise<boolean> {
    if (!(await this.paper.change(paper, (printerWidthMm) => this.store({ printerWidthMm })))) return false;
    return this.contentAuto() || this.setContentWidth(this.contentWidth());
  }

  setAuto(auto: boolean): Promise<boolean> {
    const width = auto ? this.contentWidth() : clampContentWidth(this.widthInForce(), this.paperMm());
    return this.storeWidth({ auto, width });
  }

  stepContentWidth(deltaMm: number): Promise<boolean> {
    return this.setContentWidth(this.contentWidth() + deltaMm);
  }

  /** A typed width; anything that is not a number leaves the width as it is. */
  async typeContentWidth(text: string): Promise<boolean> {
    const value = parseTypedWidth(text);
    return value === null || this.setContentWidth(value);
  }

  setContentWidth(mm: number): Promise<boolean> {
    return this.storeWidth({ auto: false, width: clampContentWidth(mm, this.paperMm()) });
  }

  setPrintMode(mode: PrintMode): Promise<boolean> {
    return this.mode.change(mode, (printMode) => this.store({ printMode }));
  }

  setPrintCut(cut: boolean): Promise<boolean> {
    return this.cut.change(cut, (printCut) => this.store({ printCut }));
  }

  private storeWidth(next: ContentWidth): Promise<boolean> {
    return this.width.change(next, ({ auto, width }) => this.store({ printContentWidthMm: auto ? null : width }));
  }

  private store(patch: Partial<DeviceMeta>): Promise<unknown> {
    return this.deps.store.setMeta(patch);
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
