// What the card tests do at the register besides a day's sales: F12 on a card cart until its sale
// is in, a write of the page's store that fails once as a full disk fails it, and what the fake
// bridge was asked to charge.
import assert from 'node:assert/strict';

import { bridgeRequests } from '../harness';
import type { Day } from './day';
import { KEY, rowsScript } from './register';
import { choose, faDigits } from './sales';

export interface StoredSale {
  clientUuid: string;
  shomareDastgah: string;
  pardakhtList: { noe: string; mablagh: string; codeRahgiri: string | null; cardTxnClientUuid?: string }[];
  kalaList: { kalaId: string }[];
}

/** The sale requests the fake bridge read, in order. */
export const saleRequests = (day: Day) => bridgeRequests(day.host.profile).filter((line) => line.includes('"command":"sale"'));

/**
 * F12 on a cart paid by card; waits until a sale more than `before` is stored, and for its receipt.
 * `meanwhile` is page code run on every look while waiting; it throws when the page went wrong.
 * `pay` sets the payment up first: one card row of the whole amount on the first terminal.
 */
export async function paidByCard(day: Day, before: number, meanwhile = '', pay = () => choose(day, 'pos')): Promise<StoredSale> {
  await pay();
  await day.register.keys(KEY.f12);
  let failed: unknown = null;
  const sale = await day.register.waitLonger<StoredSale>(
    150_000,
    'the card sale to be stored',
    `try { ${meanwhile} } catch (e) { return { failed: String(e) }; }
     const all = await (${rowsScript})('sale'); return all.length > args[0] ? all[all.length - 1] : null;`,
    before,
  );
  if ('failed' in sale) failed = (sale as { failed: string }).failed;
  assert.equal(failed, null);
  await day.receiptOut(`sale ${faDigits(sale.shomareDastgah)}`);
  return sale;
}

/** The next write of the named store that `when` (page code on `value`) picks fails once, as a full disk fails it. */
export function failNextWrite(day: Day, store: string, when = 'true'): Promise<unknown> {
  return day.host.run(`
    const write = { add: IDBObjectStore.prototype.add, put: IDBObjectStore.prototype.put };
    for (const name of ['add', 'put']) {
      IDBObjectStore.prototype[name] = function (value, ...rest) {
        if (this.name !== args[0] || !(${when})) return write[name].call(this, value, ...rest);
        Object.assign(IDBObjectStore.prototype, write);
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      };
    }`, store);
}
