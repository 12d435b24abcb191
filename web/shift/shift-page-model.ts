import type { Signal } from '@angular/core';

import type { Shift } from '../store';
import { CashMovements } from './cash-movements';
import { ShiftClose } from './shift-close';
import { ShiftFloat } from './shift-float';
import type { ShiftPageDeps } from './shift-page-deps';
import { ShiftXReport } from './shift-x-report';
import { ZReportPrint } from './z-report-print';

export type { ShiftPageDeps } from './shift-page-deps';

/**
 * The shift page's state and operations, one part for each card of the page. Each button that
 * records something ignores a press while its own operation runs, so a double click writes one
 * audit event and prints one Z report. Once the shift service has stored a document, a failed
 * audit write is logged and the page goes on as after a success: the form is reset and the Z
 * report printed, and a retry cannot record the cash movement twice.
 */
export class ShiftPageModel {
  readonly shift: Signal<Shift | null>;
  readonly x: ShiftXReport;
  readonly z: ZReportPrint;
  readonly float: ShiftFloat;
  readonly movement: CashMovements;
  readonly close: ShiftClose;

  constructor(deps: ShiftPageDeps) {
    this.shift = deps.currentShift;
    this.x = new ShiftXReport(deps);
    this.z = new ZReportPrint(deps);
    this.float = new ShiftFloat(deps, () => this.x.forget());
    this.movement = new CashMovements(deps);
    this.close = new ShiftClose(deps, (closed) => {
      this.x.forget();
      return this.z.printAtClose(closed);
    });
  }

  /** Stops the live refresh; the page calls it when it is left. */
  dispose(): void {
    this.close.cancelClose();
  }
}
