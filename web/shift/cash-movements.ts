import { signal } from '@angular/core';

import { formatRial, readTypedMoney } from '../text';
import type { JabejaeiVajh, Money } from '../store';
import { auditStored, type ShiftPageDeps } from './shift-page-deps';
import { moneyRefusal, takeFigure } from './typed-field';

export const AMOUNT_NEEDED = 'مبلغ را وارد کنید.';
export const REASON_NEEDED = 'علت را وارد کنید.';
export const MOVEMENT_FAILED = 'ثبت ورود/خروج وجه ناموفق بود.';
/** The amount's field as the page labels it, for the message that refuses what was typed into it. */
export const MOVEMENT_FIELD = 'مبلغ';

/** Cash put into the drawer or taken out of it during the shift, with its reason. */
export class CashMovements {
  readonly jabejaeiNoe = signal<JabejaeiVajh['noe']>('vorood');
  readonly jabejaeiAmount = signal<Money>('0');
  readonly jabejaeiAmountError = signal<string | null>(null);
  readonly jabejaeiElat = signal('');
  readonly jabejaeiError = signal<string | null>(null);
  /** What the last movement recorded, so a form that empties itself is not taken for one that failed. */
  readonly jabejaeiNotice = signal<string | null>(null);
  readonly moving = signal(false);

  constructor(private readonly deps: Pick<ShiftPageDeps, 'cashMovement' | 'audit'>) {}

  onJabejaeiAmountChange(text: string): Money | null {
    return takeFigure(
      readTypedMoney(text),
      moneyRefusal(MOVEMENT_FIELD),
      (v) => this.jabejaeiAmount.set(v),
      (e) => this.jabejaeiAmountError.set(e),
    );
  }

  async submitJabejaei(): Promise<void> {
    if (this.moving()) return;
    this.jabejaeiError.set(null);
    this.jabejaeiNotice.set(null);
    const refused = this.jabejaeiAmountError();
    if (refused) return this.jabejaeiError.set(refused);
    const amount = BigInt(this.jabejaeiAmount());
    if (amount <= 0n) return this.jabejaeiError.set(AMOUNT_NEEDED);
    const reason = this.jabejaeiElat().trim();
    if (reason === '') return this.jabejaeiError.set(REASON_NEEDED);
    this.moving.set(true);
    try {
      let movement: JabejaeiVajh;
      try {
        movement = await this.deps.cashMovement(this.jabejaeiNoe(), amount.toString(), reason);
      } catch (failure) {
        console.error('[shift] cash movement failed', failure);
        this.jabejaeiError.set(MOVEMENT_FAILED);
        return;
      }
      const action = movement.noe === 'vorood' ? 'cash_in' : 'cash_out';
      await auditStored(this.deps, action, 'jabejaeiVajh', movement.clientUuid, { mablagh: movement.mablagh, elat: movement.elat });
      this.jabejaeiAmount.set('0');
      this.jabejaeiElat.set('');
      const what = movement.noe === 'vorood' ? 'ورود وجه' : 'خروج وجه';
      this.jabejaeiNotice.set(`${what} به مبلغ ${formatRial(movement.mablagh)} ریال ثبت شد.`);
    } finally {
      this.moving.set(false);
    }
  }
}
