// The money rule as a table: a charge made for a cart of A (2) and B (1); then B (an uncharged
// line, 2 of it) is added or raised, and each change either asks before it gives up the charge's
// lines, or leaves the cart holding them, so that it takes the charge at the next submission.
import { makeCardTxn } from '../../store/testing/fixtures';
import { changeAsks, chargeToReuse, holdsChargedLines, type LineQty } from './charge-rule';

const line = (clientUuid: string, teadad: string): LineQty => ({ clientUuid, teadad });
const CHARGED = [line('A', '2.000')];
/** The cart when it is changed: the charged line A, and B added after the charge. */
const BEFORE = [line('A', '2.000'), line('B', '2.000')];
const charge = makeCardTxn({ orderRef: 'ref-1', cartLines: CHARGED });

describe('a card charge belongs to the lines it was charged for', () => {
  it.each([
    ['remove the charged line', [line('B', '2.000')], true],
    ['remove the uncharged line', [line('A', '2.000')], false],
    ['lower the charged line', [line('A', '1.000'), line('B', '2.000')], true],
    ['lower the uncharged line', [line('A', '2.000'), line('B', '1.000')], false],
    ['add a line', [...BEFORE, line('C', '1.000')], false],
    ['merge an item into the charged line', [line('A', '3.000'), line('B', '2.000')], false],
    ['merge an item into the uncharged line', [line('A', '2.000'), line('B', '3.000')], false],
  ])('%s: asks %s, and the cart takes the charge unasked only when it does not', (_name, after, asks) => {
    expect(changeAsks([charge], BEFORE, after)).toBe(asks);
    expect(holdsChargedLines(charge, after)).toBe(!asks);
    const reused = chargeToReuse([charge], 'ref-1', { posDeviceId: 'p1', amount: '10000' }, new Set(), after);
    expect(reused === charge).toBe(!asks);
  });

  it('a charged line raised after the charge may be lowered back to what was charged, not below it', () => {
    const raised = [line('A', '3.000'), line('B', '2.000')];
    expect(changeAsks([charge], raised, BEFORE)).toBe(false);
    expect(changeAsks([charge], raised, [line('A', '1.000'), line('B', '2.000')])).toBe(true);
  });

  it.each([
    ['a charge made before its lines were kept: any removal asks', makeCardTxn({ cartLines: undefined }), [line('A', '2.000')], true],
    ['the last line of a cart that carries a charge asks, whatever its lines', charge, [], true],
    ['a cart that carries none asks nothing', null, [], false],
  ])('%s', (_name, txn, after, asks) => {
    expect(changeAsks(txn ? [txn] : [], BEFORE, after)).toBe(asks);
  });

  it('a row takes only a paid charge of its own cart, terminal and amount that no other row took', () => {
    const row = { posDeviceId: 'p1', amount: '10000' };
    const used = makeCardTxn({ orderRef: 'ref-1', cartLines: CHARGED, status: 'used', saleClientUuid: 's1' });
    const open = makeCardTxn({ orderRef: 'ref-1', cartLines: CHARGED, status: 'uncertain' });
    const other = makeCardTxn({ orderRef: 'ref-2', cartLines: CHARGED });
    expect(chargeToReuse([used, open, other], 'ref-1', row, new Set(), BEFORE)).toBeUndefined();
    expect(chargeToReuse([charge], 'ref-1', { ...row, amount: '9000' }, new Set(), BEFORE)).toBeUndefined();
    expect(chargeToReuse([charge], 'ref-1', { ...row, posDeviceId: 'p2' }, new Set(), BEFORE)).toBeUndefined();
    expect(chargeToReuse([charge], 'ref-1', row, new Set([charge.clientUuid]), BEFORE)).toBeUndefined();
  });
});
