// The page side of the dialog test: prints one page through the browser printer's dialog path with
// the frame's `print` replaced by a counter, and reports when the print completed and when the
// hidden frame went, both measured in the page.
import type { PrinterDeps } from '../../web/print/print-platform';
import { ReceiptPrinter } from '../../web/print/receipt-printer';

interface DialogOutcome {
  prints: number;
  completedAfterMs: number;
  frameAtCompletion: boolean;
  frameGoneAfterMs: number;
}

async function printDialog(afterprint: boolean): Promise<DialogOutcome> {
  let prints = 0;
  const append = document.body.appendChild.bind(document.body);
  document.body.appendChild = <T extends Node>(node: T): T => {
    append(node);
    const win = node instanceof HTMLIFrameElement ? node.contentWindow : null;
    if (win) {
      win.print = () => {
        prints++;
        if (afterprint) setTimeout(() => win.dispatchEvent(new Event('afterprint')), 50);
      };
    }
    return node;
  };
  const deps = {
    store: { getMeta: async () => ({ printerWidthMm: 80 }), getCompanyLogo: async () => null },
    document,
  } as unknown as PrinterDeps;
  const printer = new ReceiptPrinter(deps);
  const started = performance.now();
  await printer.printHtml('<div class="center">رسید آزمایشی</div>', '');
  const completed = performance.now();
  const frameAtCompletion = document.querySelector('iframe') !== null;
  while (document.querySelector('iframe')) await new Promise((r) => setTimeout(r, 5));
  const gone = performance.now();
  // The page's own onload, had it run, would have printed after the completion too.
  await new Promise((r) => setTimeout(r, 200));
  document.body.appendChild = append;
  return { prints, completedAfterMs: completed - started, frameAtCompletion, frameGoneAfterMs: gone - completed };
}

Object.assign(globalThis, { printDialog });
