// The money rule as tables: a charge made for a cart of A (2 at 1,000) that then got B (2, an
// uncharged line added after the charge). Each change of the lines either gives the charge up,
// asking first, or leaves the cart holding exactly what the terminal was asked for, so that it
// takes the charge at the next submission.
import type { CardTxn, CartCharge, ChargedLine } from '../store';
import { makeCardTxn } from '../store/testing/fixtures';
import {
  chargeFate,
  chargesLetGo,
  chargeOf,
  chargeToReuse,
  chargesAfterRead,
  givenUp,
  holdsChargedLines,
  type CartEnding,
  type ChargeFate,
  type LineFigures,
} from './charge-rule';

const line = (clientUuid: string, teadad: string, mablaghVahed = '1000', takhfif = '0'): LineFigures => ({ clientUuid, teadad, mablaghVahed, takhfif });
const A = line('A', '2.000');
const B = line('B', '2.000');
/** The cart when it is changed: the charged line A, and B added after the charge. */
const BEFORE = [A, B];
const txn = makeCardTxn({ orderRef: 'ref-1', cartLines: [A] });
const charge: CartCharge = chargeOf(txn);
/** A charge of the release before prices were kept: its line's quantity only. */
const qtyOnly = chargeOf(makeCardTxn({ cartLines: [{ clientUuid: 'A', teadad: '2.000' }] }));
/** A charge made before its lines were kept at all. */
const unkept = chargeOf(makeCardTxn({ cartLines: undefined }));

describe('a card charge belongs to the lines it was charged for, exactly as they were', () => {
  it.each([
    ['removing the charged line', [B], true],
    ['removing the line added after', [A], false],
    ['lowering the charged line', [line('A', '1.000'), B], true],
    ['raising the charged line', [line('A', '3.000'), B], true],
    ['repricing the charged line', [line('A', '2.000', '900'), B], true],
    ['discounting the charged line', [line('A', '2.000', '1000', '100'), B], true],
    ['the charged line written alike ("2" for "2.000")', [line('A', '2'), B], false],
    ['lowering the line added after', [A, line('B', '1.000')], false],
    ['raising the line added after', [A, line('B', '3.000')], false],
    ['adding another line', [...BEFORE, line('C', '1.000')], false],
    ['emptying the cart', [], true],
  ])('%s: gives it up (asks first) %s; the cart takes it unasked only when it does not', (_name, after, gives) => {
    expect(givenUp([charge], BEFORE, after)).toEqual(gives ? [charge] : []);
    if (after.length > 0) expect(holdsChargedLines(charge.lines, after)).toBe(!gives);
    const reused = chargeToReuse([txn], { orderRef: 'ref-1', ids: new Set() }, { posDeviceId: 'p1', amount: '10000' }, new Set(), after);
    expect(reused === txn).toBe(!gives);
  });

  it.each<[string, CartCharge, LineFigures[], boolean]>([
    ['a charge that kept only quantities: a quantity change gives it up', qtyOnly, [line('A', '1.000'), B], true],
    ['a charge that kept only quantities: a price it never kept does not', qtyOnly, [line('A', '2.000', '900'), B], false],
    ['a charge that kept no lines holds none: a removal keeps it', unkept, [A], false],
    ['a charge that kept no lines: emptying the cart gives it up', unkept, [], true],
  ])('%s', (_name, kept, after, gives) => {
    expect(givenUp([kept], BEFORE, after)).toEqual(gives ? [kept] : []);
  });

  it('a charge that kept no lines is held by none, so no cart takes it unasked', () => {
    const old = makeCardTxn({ orderRef: 'ref-1', cartLines: undefined });
    expect(holdsChargedLines(undefined, BEFORE)).toBe(false);
    expect(chargeToReuse([old], { orderRef: 'ref-1', ids: new Set() }, { posDeviceId: 'p1', amount: '10000' }, new Set(), BEFORE)).toBeUndefined();
  });

  it("a row takes only a paid charge of the cart's own, on its terminal and amount, that no other row took", () => {
    const row = { posDeviceId: 'p1', amount: '10000' };
    const own = { orderRef: 'ref-1', ids: new Set<string>() };
    const used = makeCardTxn({ orderRef: 'ref-1', cartLines: [A], status: 'used', saleClientUuid: 's1' });
    const open = makeCardTxn({ orderRef: 'ref-1', cartLines: [A], status: 'uncertain' });
    const other = makeCardTxn({ orderRef: 'ref-2', cartLines: [A] });
    expect(chargeToReuse([used, open, other], own, row, new Set(), BEFORE)).toBeUndefined();
    expect(chargeToReuse([txn], own, { ...row, amount: '9000' }, new Set(), BEFORE)).toBeUndefined();
    expect(chargeToReuse([txn], own, { ...row, posDeviceId: 'p2' }, new Set(), BEFORE)).toBeUndefined();
    expect(chargeToReuse([txn], own, row, new Set([txn.clientUuid]), BEFORE)).toBeUndefined();
    // A charge the cart carries is its own under any reference (a held cart's, a provisional sale's).
    expect(chargeToReuse([other], { orderRef: null, ids: new Set([other.clientUuid]) }, row, new Set(), BEFORE)).toBe(other);
  });
});

describe('the charges a cart carries once the card log is read', () => {
  const under = (fields: Partial<CardTxn>) => makeCardTxn({ orderRef: 'ref-1', ...fields });
  const lines: ChargedLine[] = [A];
  it.each<[string, CartCharge[], CardTxn[], string[]]>([
    ['one the log still carries stays', [charge], [txn], [txn.clientUuid]],
    ['one the log no longer carries (refunded, taken, closed) goes', [charge], [], []],
    ['an attempt under its reference for the lines it holds comes in', [], [under({ clientUuid: 'n1', cartLines: lines })], ['n1']],
    ['an attempt under its reference for other lines stays out', [], [under({ clientUuid: 'n2', cartLines: [line('Z', '1.000')] })], []],
    ['an attempt under its reference that kept no lines comes in, holding none', [], [under({ clientUuid: 'n3', cartLines: undefined })], ['n3']],
    ['an attempt the cashier let go stays out', [], [under({ clientUuid: 'gone', cartLines: lines })], []],
  ])('%s', (_name, current, carried, ids) => {
    const known = new Set(current.map((c) => c.clientUuid));
    const after = chargesAfterRead(current, known, carried, 'ref-1', BEFORE, new Set(['gone']));
    expect(after.map((c) => c.clientUuid)).toEqual(ids);
  });

  it('one the cart took while the log was read is kept', () => {
    expect(chargesAfterRead([charge], new Set(), [], 'ref-1', BEFORE)).toEqual([charge]);
  });
});

describe('where the charges of a cart that ends go', () => {
  it.each<[CartEnding, ChargeFate]>([
    ['sold', 'sale'],
    ['savedProvisional', 'provisional'],
    ['held', 'held'],
    ['cancelled', 'letGo'],
    ['emptied', 'letGo'],
    ['editLeft', 'letGo'],
    ['editSwitched', 'letGo'],
    ['returnLeft', 'letGo'],
    ['tabClosed', 'letGo'],
    ['heldRemoved', 'letGo'],
  ])('a cart %s: %s', (ending, fate) => expect(chargeFate(ending)).toBe(fate));

  const own = { clientUuid: 'kept', amount: '1000', lines: null };
  const anew = { clientUuid: 'anew', amount: '2000', lines: null };
  it.each<[CartEnding, string[]]>([
    ['sold', []],
    ['savedProvisional', []],
    ['held', []],
    ['cancelled', ['kept', 'anew']],
    ['tabClosed', ['kept', 'anew']],
    ['editLeft', ['anew']],
    ['editSwitched', ['anew']],
  ])('the copy of a provisional sale that keeps one of its two charges, %s, lets go %j', (ending, letGo) => {
    expect(chargesLetGo(ending, [own, anew], new Set(['kept'])).map((c) => c.clientUuid)).toEqual(letGo);
  });
});
