// Typed wrappers of the seven host commands.

import type { Invoke } from './shell';

/** A printer's paper and driver figures, widths in millimetres. */
export interface PrinterInfo {
  name: string;
  paperWidthMm: number;
  printableWidthMm: number;
  offsetLeftMm: number;
  dpi: number;
}

/** What the card-reader bridge answered; `outcome` is "approved", "declined", "notSent" or "uncertain". */
export interface CardReaderOutcome {
  outcome: string;
  [field: string]: unknown;
}

function printerNameOrNull(name: string | null | undefined): string | null {
  return name ? name : null;
}

export function createHostCommands(call: Invoke) {
  return {
    listPrinters: () => call<string[]>('list_printers', {}),

    printerInfo: (printerName?: string | null) =>
      call<PrinterInfo>('printer_info', { printerName: printerNameOrNull(printerName) }),

    printRaw: (printerName: string | null | undefined, bytes: ArrayLike<number>) =>
      call<unknown>('print_raw', {
        printerName: printerNameOrNull(printerName),
        data: Array.from(bytes),
      }),

    cardReaderSale: (payload: unknown) => call<CardReaderOutcome>('card_reader_sale', { payload }),

    cardReaderProbe: async (): Promise<boolean> => {
      try {
        const reply = await call<CardReaderOutcome | null>('card_reader_probe', {});
        return reply?.outcome === 'approved';
      } catch {
        return false;
      }
    },

    invokePrintHtml: (html: string, printerName: string | null | undefined, widthMm: number) =>
      call<unknown>('print_html', { html, printerName, widthMm }),
  };
}

export type HostCommands = ReturnType<typeof createHostCommands>;
