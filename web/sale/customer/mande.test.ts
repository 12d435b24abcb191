// The balance: which local documents are added to the server's figure, and against which cut-off.
import type { CustomerMande, Hazine, PosStore, Sale, SalePayment } from '../../store';
import { makeCustomer, makeHazine, makeOutboxRow, makeSale, useTestStore } from '../../store/testing/fixtures';
import { computeMande } from './mande';

const BEFORE = '2026-02-01T09:00:00.000Z';
const CUT = '2026-02-01T10:00:00.000Z';
const AFTER = '2026-02-01T11:00:00.000Z';

const nasie = (mablagh: string): SalePayment => ({ noe: 'nasie', mablagh, posDeviceId: null, codeRahgiri: null, raveshPardakhtId: null });
const naghd = (mablagh: string): SalePayment => ({ ...nasie(mablagh), noe: 'naghd' });

async function addSale(store: PosStore, fields: Partial<Sale>): Promise<void> {
  const sale = makeSale({ pardakhtList: [nasie('500')], ...fields });
  await store.saveSaleWithOutbox(sale, makeOutboxRow('faktor', sale.clientUuid));
}

async function addHazine(store: PosStore, fields: Partial<Hazine>): Promise<void> {
  await store.saveHazine(makeHazine(fields));
}

describe('computeMande', () => {
  const testStore = useTestStore();
  let store: PosStore;
  beforeEach(() => {
    store = testStore();
  });

  it('is none without a party', async () => {
    expect(await computeMande(store, null, null)).toBeNull();
    expect(await computeMande(store, '', '')).toBeNull();
  });

  // One party per document state, each with a credit sale of 500; the cut-off comes from the
  // stored balance's pulledAt, else its updatedAt, else the last full pull of balances, else none.
  const states = [
    ['pending, before the cut-off', 'pending', BEFORE],
    ['error, before the cut-off', 'error', BEFORE],
    ['sent, before the cut-off', 'sent', BEFORE],
    ['sent, after the cut-off', 'sent', AFTER],
    ['dropped, after the cut-off', 'dropped', AFTER],
  ] as const;
  const cutOffs: [string, Partial<CustomerMande> | null, string | null, number[], string | null][] = [
    ['pulledAt', { mande: '1000', updatedAt: BEFORE, pulledAt: CUT }, null, [1500, 1500, 1000, 1500, 1000], CUT],
    ['updatedAt', { mande: 1000, updatedAt: CUT, pulledAt: '' }, null, [1500, 1500, 1000, 1500, 1000], CUT],
    ['the full pull', null, CUT, [500, 500, 0, 500, 0], CUT],
    ['none', null, null, [500, 500, 0, 0, 0], null],
  ];
  it.each(cutOffs)('with the cut-off from %s', async (_, stored, fullPullAt, expected, asOf) => {
    if (fullPullAt) await store.setMeta({ customerMandeFullPullAt: fullPullAt });
    for (const [i, [, syncStatus, createdAt]] of states.entries()) {
      const id = `p${i}`;
      await store.saveLocalCustomer(makeCustomer(id));
      if (stored) await store.putCustomerMande([{ customerId: id, mande: '0', updatedAt: '', pulledAt: '', ...stored }]);
      await addSale(store, { customerId: id, syncStatus, createdAt });
    }
    const results = await Promise.all(states.map((_, i) => computeMande(store, `p${i}`, null)));
    expect(results.map((r) => r!.mande)).toEqual(expected);
    expect(results.map((r) => r!.asOf)).toEqual(states.map(() => asOf));
  });

  it('adds final credit sales, subtracts returns and receipts, adds payments to the party', async () => {
    const cases: [string, (id: string) => Promise<void>, number][] = [
      ['a final sale counts only its credit part', (id) => addSale(store, { customerId: id, pardakhtList: [naghd('900'), nasie('500'), nasie('200')] }), 700],
      ['a sale without vaziat is final', (id) => addSale(store, { customerId: id, vaziat: undefined as never }), 500],
      ['a provisional sale never counts', (id) => addSale(store, { customerId: id, vaziat: 'movaghat' }), 0],
      ['a void sale never counts', (id) => addSale(store, { customerId: id, vaziat: 'batel' }), 0],
      ['a return lowers the balance by its credit part', (id) => addSale(store, { customerId: id, noe: 'bargasht' }), -500],
      ['money received from the party lowers it', (id) => addHazine(store, { customerId: id, type: 'daryaft', mablagh: '300' }), -300],
      ['money paid to the party raises it', (id) => addHazine(store, { customerId: id, type: 'pardakht', mablagh: '300' }), 300],
      ['another party\'s documents do not count', (id) => addSale(store, { customerId: `${id}-other` }), 0],
    ];
    for (const [i, [, add]] of cases.entries()) await add(`d${i}`);
    const got = await Promise.all(cases.map(async ([name], i) => [name, (await computeMande(store, `d${i}`, null))!.mande]));
    expect(got).toEqual(cases.map(([name, , mande]) => [name, mande]));
  });

  it('finds the party\'s documents by server id, by the given clientUuid and by the party\'s own clientUuid', async () => {
    // A party made here and since accepted by the server: its early documents name only its clientUuid.
    await store.saveLocalCustomer(makeCustomer('local-1', { id: '900', saghfEtebar: '1000' }));
    await store.putCustomerMande([{ customerId: '900', mande: '100', updatedAt: CUT, pulledAt: CUT }]);
    await addSale(store, { customerId: '900' });
    await addSale(store, { customerClientUuid: 'local-1', pardakhtList: [nasie('40')] });
    await addHazine(store, { customerClientUuid: 'local-1', type: 'pardakht', mablagh: '7' });
    await addSale(store, { customerClientUuid: 'typed-uuid', pardakhtList: [nasie('3')] });
    // The party's server id is not its clientUuid, so a document naming that as one is not its own.
    await addSale(store, { customerClientUuid: '900', pardakhtList: [nasie('10000')] });

    expect(await computeMande(store, '900', null)).toEqual({ mande: 647, asOf: CUT, saghf: 1000, overLimit: false });
    expect((await computeMande(store, '900', 'typed-uuid'))!.mande).toBe(650);
    // By clientUuid alone the party and its server id are found, with its stored balance.
    expect((await computeMande(store, null, 'local-1'))!.mande).toBe(647);
  });

  it('a party known only here has no stored balance: its unsent documents alone, no cut-off', async () => {
    await store.saveLocalCustomer(makeCustomer('new-1', { id: null, isLocalOnly: true }));
    await addSale(store, { customerClientUuid: 'new-1', syncStatus: 'sent', createdAt: AFTER });
    await addSale(store, { customerClientUuid: 'new-1', pardakhtList: [nasie('250')] });
    expect(await computeMande(store, null, 'new-1')).toEqual({ mande: 250, asOf: null, saghf: null, overLimit: false });
  });

  it('is over the limit only above it', async () => {
    for (const [id, saghfEtebar] of [['at', '500'], ['below', '499'], ['zero', '0'], ['none', null]] as const) {
      await store.saveLocalCustomer(makeCustomer(id, { saghfEtebar }));
      await addSale(store, { customerId: id });
    }
    const over = async (id: string) => {
      const r = (await computeMande(store, id, null))!;
      return [r.saghf, r.overLimit];
    };
    expect([await over('at'), await over('below'), await over('zero'), await over('none')]).toEqual([
      [500, false],
      [499, true],
      [0, true],
      [null, false],
    ]);
  });
});
