/**
 * A stand-in for the register's printer in tests of the pages that print: it records each
 * document it is given and fails an operation on demand. Provide it as
 * `{ provide: POS_PRINTER, useValue: new FakePosPrinter() }`.
 */
import type { PosPrinter, PrintOptions } from '../pos-printer';
import { ReceiptPrinter } from '../receipt-printer';

type PrintOperation = {
  [K in keyof PosPrinter]-?: K extends `print${string}` ? K : never;
}[keyof PosPrinter];

export class FakePosPrinter extends ReceiptPrinter {
  /** Every print asked for, in order: the operation, its view (none for the calibration sheet) and its options when given. */
  readonly printed: { operation: PrintOperation; view: unknown; options?: PrintOptions }[] = [];
  private readonly failures = new Map<PrintOperation, unknown>();
  forgotten = 0;

  constructor() {
    super({
      store: { getMeta: async () => ({}), getCompanyLogo: async () => null },
      host: {
        isAndroidShell: false,
        listPrinters: () => Promise.reject('no host'),
        printerInfo: () => Promise.reject('no host'),
        printRaw: () => Promise.reject('no host'),
        invokePrintHtml: () => Promise.reject('no host'),
        androidPrint: () => undefined,
        htmlToEscPos: () => Promise.reject(new Error('no raster')),
      },
      document: globalThis.document,
      fetch: () => Promise.reject(new Error('no fetch')),
    });
    for (const operation of PRINT_OPERATIONS) {
      this[operation] = async (view?: unknown, options?: PrintOptions) => {
        this.printed.push({ operation, view, ...(options ? { options } : {}) });
        if (this.failures.has(operation)) {
          const error = this.failures.get(operation);
          this.failures.delete(operation);
          throw error;
        }
      };
    }
  }

  /** The next call of `operation` rejects with `error`. */
  failNext(operation: PrintOperation, error: unknown = new Error('printer failed')): void {
    this.failures.set(operation, error);
  }

  forgetDriverWidths(): void {
    this.forgotten++;
  }
}

const PRINT_OPERATIONS: readonly PrintOperation[] = [
  'printReceipt',
  'printKitchenTicket',
  'printShiftReport',
  'printExitSlip',
  'printHazineReceipt',
  'printPishFaktor',
  'printCalibration',
];
