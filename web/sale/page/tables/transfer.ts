import type { Miz, TableOrder } from '../../../store';

/** Active tables, in store order, other than the current one and those with an open order that has lines. */
export function freeTablesForTransfer(mizList: readonly Miz[], orders: readonly TableOrder[], current: string | null): Miz[] {
  const taken = new Set(orders.filter((o) => o.status === 'open' && (o.cart?.lines?.length ?? 0) > 0).map((o) => o.mizName));
  return mizList.filter((m) => m.faal && m.name !== current && !taken.has(m.name));
}

/**
 * A table as the register speaks of it: «میز» and its name, or the name alone when it is already
 * called so (the shop names its tables «میز ۱»), never «میز میز ۱».
 */
export function tableTitle(name: string): string {
  const trimmed = name.trim();
  return /^میز(\s|$)/.test(trimmed) ? trimmed : `میز ${trimmed}`;
}

export const TRANSFER_TARGET_TAKEN = (name: string) => `${tableTitle(name)} سفارش باز دارد؛ میز دیگری انتخاب کنید.`;
export const TRANSFER_FAILED = 'انتقال سفارش ناموفق بود؛ سفارش روی همین میز مانده است.';
export const TRANSFER_OLD_LEFT = (from: string, to: string) =>
  `سفارش به ${tableTitle(to)} منتقل شد، ولی سفارش قبلی ${tableTitle(from)} پاک نشد؛ آن را از ${tableTitle(from)} خالی کنید.`;
