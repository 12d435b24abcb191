// Evaluated in the host's main window: the register's desktop printer over the page's own store
// and host bridge, with the console warnings the printing code writes kept for the test to read.
import type { DeviceMeta } from '../../web/store';
import { PosStore } from '../../web/store/pos-store';
import { DesktopReceiptPrinter } from '../../web/print/desktop-receipt-printer';
import { hostPrintCommands } from '../../web/print/print-platform';
import { makeReceiptView } from '../../web/print/testing/print-fixtures';
import { watchDialogPrints } from './dialog-watch';

const store = new PosStore();
const printer = new DesktopReceiptPrinter({
  store,
  host: hostPrintCommands,
  document,
  fetch: (url) => fetch(url),
});
// Only the printing code's own: the rest of the page (the update check, for one) warns on its own
// clock, whenever its moment falls inside a print.
const warnings: string[] = [];
const warn = console.warn.bind(console);
console.warn = (...args: unknown[]) => {
  const text = args.map(String).join(' ');
  if (/^\[(desktop-)?print\]/.test(text)) warnings.push(text);
  warn(...args);
};

const dialogPrints = watchDialogPrints();

Object.assign(globalThis, {
  printerHarness: {
    warnings,
    dialogPrints,
    /** Writes the record and the company logo, then prints a receipt; answers the content width the print used. */
    async printReceipt(patch: Partial<DeviceMeta>, logoDataUrl: string | null = null): Promise<number> {
      await store.setMeta(patch);
      await store.setCompanyLogo(logoDataUrl ? { id: 'test-logo', dataUrl: logoDataUrl } : null);
      warnings.length = 0;
      dialogPrints.length = 0;
      await printer.printReceipt(makeReceiptView());
      return printer.contentMm;
    },
  },
});
