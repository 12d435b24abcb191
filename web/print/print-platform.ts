import { DOCUMENT, inject } from '@angular/core';

import {
  androidPrint,
  invokePrintHtml,
  isAndroidShell,
  listPrinters,
  printerInfo,
  printRaw,
  type PrinterInfo,
} from '../host-bridge/host-bridge';
import { POS_STORE } from '../store';
import type { CompanyLogo, DeviceMeta } from '../store';
import { htmlToEscPos, type EscPosOptions } from './html-to-escpos';

/** The host's print commands and the raster conversion, as the printer uses them. */
export interface PrintHost {
  readonly isAndroidShell: boolean;
  listPrinters(): Promise<string[]>;
  printerInfo(printerName: string | null): Promise<PrinterInfo>;
  printRaw(printerName: string | null, bytes: Uint8Array): Promise<unknown>;
  invokePrintHtml(html: string, printerName: string | null, widthMm: number): Promise<unknown>;
  androidPrint(html: string, widthMm: number): unknown;
  htmlToEscPos(html: string, options: EscPosOptions): Promise<Uint8Array>;
}

/** Everything the printer reaches outside itself; tests and the desktop harness pass their own. */
export interface PrinterDeps {
  store: { getMeta(): Promise<Partial<DeviceMeta>>; getCompanyLogo(): Promise<CompanyLogo | null> };
  host: PrintHost;
  /** The page the dialog frame is added to; its base address locates the product logo. */
  document: Document;
  fetch: (url: string) => Promise<{ ok: boolean; status: number; text(): Promise<string> }>;
  /** Turns the company logo grey; the canvas of `document` unless a test passes its own. */
  greyLogo?: (dataUrl: string) => Promise<string>;
}

export const hostPrintCommands: PrintHost = {
  isAndroidShell,
  listPrinters,
  printerInfo,
  printRaw,
  invokePrintHtml,
  androidPrint,
  htmlToEscPos,
};

/** The page's own store, host and document; must run where `inject` works. */
export function injectPrinterDeps(): PrinterDeps {
  const document = inject(DOCUMENT);
  return {
    store: inject(POS_STORE),
    host: hostPrintCommands,
    document,
    fetch: (url) => document.defaultView!.fetch(url),
  };
}
