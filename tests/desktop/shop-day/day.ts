// Everything the day's steps share: the host, the cashier's hands on it, the stand-in server, the
// receipt printer's listener and the documents it printed so far.
import assert from 'node:assert/strict';

import type { StandIn } from '../../../tools/stand-in/server';
import { readEscPos } from '../../../web/print/raster/testing/escpos-reader';
import type { DesktopHost } from '../harness';
import type { SocketPrinter } from '../private-cups';
import { Register } from './register';

/** The receipt queue's printable width at 203 dpi, in dots of whole bytes. */
export const RECEIPT_DOTS = 568;

export class Day {
  readonly register: Register;
  /** What each receipt-printer job was, in order of arrival: "sale P۱-۰۰۰۰۰۳", "Z report"… */
  readonly printed: string[] = [];

  constructor(
    readonly host: DesktopHost,
    readonly standIn: StandIn,
    readonly receiptPrinter: SocketPrinter,
  ) {
    this.register = new Register(host);
  }

  /**
   * Waits for the receipt of a document to come out of the printer, as the cashier does before
   * handing it over, and checks it is a raster of the queue's width with a cut.
   */
  async receiptOut(what: string): Promise<void> {
    const job = await this.receiptPrinter.nextJob(this.printed.length);
    this.printed.push(what);
    const picture = readEscPos(job);
    assert.equal(picture.width, RECEIPT_DOTS, `${what}: a raster ${picture.width} dots wide`);
    assert.ok(picture.cut && picture.height > 100, `${what}: ${picture.height} rows, cut ${picture.cut}`);
  }
}
