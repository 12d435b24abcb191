import { InjectionToken } from '@angular/core';

import type { ShiftReportView } from '../print';

/** What the shift page needs of the register's printer. */
export interface ShiftReportPrinter {
  printShiftReport(view: ShiftReportView): Promise<void>;
}

/**
 * The printer of the shift reports. Until the print area provides the register's printer, the
 * stand-in only says on the console that nothing was printed.
 */
export const SHIFT_REPORT_PRINTER = new InjectionToken<ShiftReportPrinter>('SHIFT_REPORT_PRINTER', {
  providedIn: 'root',
  factory: () => ({
    printShiftReport: async (view) => console.warn(`[shift] no printer yet; the ${view.noe.toUpperCase()} report was not printed`),
  }),
});
