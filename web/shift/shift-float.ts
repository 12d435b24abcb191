import { signal } from '@angular/core';

import { readTypedMoney } from '../text';
import type { Money, Shift } from '../store';
import { auditStored, type ShiftPageDeps } from './shift-page-deps';
import { moneyRefusal, takeFigure } from './typed-field';

export const OPEN_FAILED = 'باز کردن شیفت ناموفق بود.';
/** The float's field as the page labels it, for the message that refuses what was typed into it. */
export const FLOAT_FIELD = 'موجودی اولیهٔ نقد';

/** The cash a shift opens with, and the opening. */
export class ShiftFloat {
  readonly mojodiAvalie = signal<Money>('0');
  /** Why the float as typed cannot be taken; the shift does not open while it is set. */
  readonly mojodiError = signal<string | null>(null);
  readonly openError = signal<string | null>(null);
  readonly opening = signal(false);

  /** `opened` hears of a shift the service has opened, before its audit event is written. */
  constructor(
    private readonly deps: Pick<ShiftPageDeps, 'openShift' | 'audit'>,
    private readonly opened: () => void,
  ) {}

  onMojodiChange(text: string): Money | null {
    return takeFigure(readTypedMoney(text), moneyRefusal(FLOAT_FIELD), (v) => this.mojodiAvalie.set(v), (e) => this.mojodiError.set(e));
  }

  async openShift(): Promise<void> {
    if (this.opening()) return;
    this.openError.set(null);
    const refused = this.mojodiError();
    if (refused) return this.openError.set(refused);
    this.opening.set(true);
    try {
      let shift: Shift;
      try {
        shift = await this.deps.openShift(this.mojodiAvalie());
      } catch (failure) {
        console.error('[shift] opening failed', failure);
        this.openError.set(OPEN_FAILED);
        return;
      }
      this.opened();
      await auditStored(this.deps, 'shift_open', 'shift', shift.clientUuid, { mojodiAvalie: shift.mojodiAvalie });
      this.mojodiAvalie.set('0');
    } finally {
      this.opening.set(false);
    }
  }
}
