import { InjectionToken, inject } from '@angular/core';

import { POS_PRINTER, type ShiftReportView } from '../print';

/** What the shift page needs of the register's printer. */
export interface ShiftReportPrinter {
  printShiftReport(view: ShiftReportView): Promise<void>;
}

/** The printer of the shift reports: the register's printer, unless a test puts its own here. */
export const SHIFT_REPORT_PRINTER = new InjectionToken<ShiftReportPrinter>('SHIFT_REPORT_PRINTER', {
  providedIn: 'root',
  factory: () => inject(POS_PRINTER),
});
