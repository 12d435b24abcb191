// Typed wrappers of the host commands.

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

/**
 * What the host knows of card sales: whether its bridge runs a sale now (`outcome` "running", with
 * that sale's order id) or none ("idle"), and the answers of ended sales that no page has said it
 * stored, each under its sale's order id, oldest first.
 */
export interface CardSaleState {
  outcome: string;
  orderId: string | null;
  answers: { orderId: string; answer: CardReaderOutcome }[];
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

    /** `forget`: the order id of an answer the page has stored; the host lets go of it first. */
    cardReaderSaleState: (forget?: string | null) =>
      call<CardSaleState>('card_reader_sale_state', { forget: forget ?? null }),

    /**
     * Whole milliseconds the machine has been suspended since it booted. It only grows: what it
     * grew by between two calls is the time slept between them. Rejects where the host cannot tell.
     */
    sleptSinceBoot: () => call<number>('slept_since_boot', {}),

    invokePrintHtml: (html: string, printerName: string | null | undefined, widthMm: number) =>
      call<unknown>('print_html', { html, printerName, widthMm }),
  };
}

export type HostCommands = ReturnType<typeof createHostCommands>;
