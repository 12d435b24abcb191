/** A printer of either class over a real store, a fake shell and a fake raster, for tests of the print paths. */
import { vi } from 'vitest';

import { FakeShell } from '../../host-bridge/fake-shell';
import { createHostBridge, type PrinterInfo } from '../../host-bridge/host-bridge';
import type { DeviceMeta, PosStore } from '../../store';
import { DesktopReceiptPrinter } from '../desktop-receipt-printer';
import type { EscPosOptions } from '../html-to-escpos';
import type { PrintHost, PrinterDeps } from '../print-platform';
import { ReceiptPrinter } from '../receipt-printer';

/** What the raster stand-in answers: a recognisable stream, not a real picture. */
export const RASTER_BYTES = [0x1b, 0x40, 0x1d, 0x76];

export interface PrinterBedOptions {
  /** Runs as the Android packaging of the shell. */
  android?: boolean;
  /** Printer name to the driver's answer; a name left out is unknown to the host. */
  drivers?: Record<string, Omit<PrinterInfo, 'name'>>;
  /** Printers the host reports as raw queues: their driver reports no resolution. */
  rawQueues?: readonly string[];
  /** The Android print bridge; absent when null. */
  sorPrint?: { print: (html: string, widthMm: number) => unknown } | null;
  fetch?: PrinterDeps['fetch'];
}

export function printerBed(store: PosStore, options: PrinterBedOptions = {}) {
  const shell = new FakeShell();
  const drivers = options.drivers ?? {};
  shell
    .on('printer_info', ({ printerName }) => {
      const name = (printerName as string | null) ?? 'default';
      const info = drivers[name];
      if (options.rawQueues?.includes(name)) throw 'printer reported no resolution';
      if (!info) throw `printer «${name}» not found`;
      return { name, ...info };
    })
    .on('print_raw', () => null)
    .on('print_html', () => null);
  const bridge = createHostBridge({
    __SORMELIN__: shell,
    SorPrint: options.sorPrint === null ? undefined : (options.sorPrint ?? { print: vi.fn() }),
    fetch: globalThis.fetch,
    navigator: { userAgent: options.android ? 'Mozilla/5.0 (Linux; Android 14)' : 'Mozilla/5.0 (X11; Linux x86_64)' },
    location: { origin: 'app://localhost' },
  });
  const htmlToEscPos = vi.fn(async (_html: string, _options: EscPosOptions) => new Uint8Array(RASTER_BYTES));
  const host: PrintHost = { ...bridge, htmlToEscPos };
  const fetch = vi.fn(options.fetch ?? (async () => ({ ok: false, status: 404, text: async () => '' })));
  const deps: PrinterDeps = { store, host, document, fetch };
  return {
    shell,
    htmlToEscPos,
    fetch,
    desktop: () => new DesktopReceiptPrinter(deps),
    browser: () => new ReceiptPrinter(deps),
    setRecord: (patch: Partial<DeviceMeta>) => store.setMeta(patch),
  };
}

/**
 * The hidden frames the dialog path adds, each with its `print` replaced by a spy before it is
 * called. With `afterprint` the spy fires the frame's "afterprint", as a dialog closed at once would.
 */
export function catchDialogFrames({ afterprint = false } = {}) {
  const frames: { frame: HTMLIFrameElement; print: ReturnType<typeof vi.fn> }[] = [];
  const append = document.body.appendChild.bind(document.body);
  const spy = vi.spyOn(document.body, 'appendChild').mockImplementation(<T extends Node>(node: T): T => {
    append(node);
    const win = node instanceof HTMLIFrameElement ? node.contentWindow : null;
    if (win) {
      const print = vi.fn(() => void (afterprint && win.dispatchEvent(new Event('afterprint'))));
      win.print = print;
      frames.push({ frame: node as unknown as HTMLIFrameElement, print });
    }
    return node;
  });
  return { frames, restore: () => spy.mockRestore() };
}
