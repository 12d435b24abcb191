import type { CardTxn } from '../../store';
import { makeCardTxn } from '../../store/testing/fixtures';
import { isReviewablePaid, UNUSED_PAID_AFTER_MS } from './card-reader-settings-model';
import { LATE_APPROVAL } from './card-reply';

describe('isReviewablePaid', () => {
  const changed = '2026-03-01T10:00:00.000Z';
  const soon = Date.parse(changed) + 1_000;
  const later = Date.parse(changed) + UNUSED_PAID_AFTER_MS + 1;
  /** How a late approval was stored before the attempt said so in a field of its own. */
  const OLD_LATE_APPROVAL = 'کارتخوان پس از ثبت «پرداخت انجام نشده» پرداخت را تأیید کرد؛ مبلغ از کارت کسر شده است.';

  it.each<[string, Partial<CardTxn>, number, boolean]>([
    ['a fresh approval may still be on its way into a sale', {}, soon, false],
    ['an approval a minute old is listed', {}, later, true],
    ['an approval after a "not paid" verdict is listed at once', { lateOutcome: 'approved', message: LATE_APPROVAL }, soon, true],
    ['whatever its message says', { lateOutcome: 'approved', message: null }, soon, true],
    ['a record stored before the field, by its message', { message: OLD_LATE_APPROVAL }, soon, true],
    ['a "paid" verdict the terminal then approved may still be on its way', { status: 'resolvedPaid', lateOutcome: 'approved' }, soon, false],
    ['a charge a sale took is not', { lateOutcome: 'approved', saleClientUuid: 'sale-1' }, later, false],
  ])('%s', (_name, fields, now, listed) => {
    expect(isReviewablePaid(makeCardTxn({ status: 'approved', updatedAt: changed, ...fields }), now)).toBe(listed);
  });
});
