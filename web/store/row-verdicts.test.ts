// A server verdict or a manager's removal applied to an outbox row and its document together.
import type { OutboxRow } from './document-records';
import { ghabzUsedQty } from './ghabz-used-qty';
import type { PosDb } from './pos-db';
import { PosStore } from './pos-store';
import {
  makeCustomer,
  makeGhabz,
  makeHavaleBaz,
  makeHazine,
  makeJabejaei,
  makeOutboxRow,
  makePishFaktor,
  makeSale,
  useTestStore,
} from './testing/fixtures';

describe('row verdicts', () => {
  const testStore = useTestStore();
  let store: PosStore;
  beforeEach(() => {
    store = testStore();
  });
  const db = () => (store as unknown as { db: PosDb }).db;
  const row = async (uuid: string) => (await store.listOutbox()).find((r) => r.clientUuid === uuid)!;

  it('the document of each kind follows its row; money documents and cash movements are found among many', async () => {
    for (let i = 0; i < 30; i++) {
      await store.saveHazineWithOutbox(makeHazine({ clientUuid: `h${i}` }), makeOutboxRow('hazine', `h${i}`));
      await store.saveJabejaeiWithOutbox(makeJabejaei({ clientUuid: `j${i}` }), makeOutboxRow('jabejaei', `j${i}`));
    }
    await store.saveSaleWithOutbox(makeSale({ clientUuid: 's1' }), makeOutboxRow('faktor', 's1'));
    const sent = { status: 'sent' } as const;
    expect(await store.applyRowVerdict(await row('s1'), sent, { kind: 'sent', serverId: 77, havaleMode: 'auto' })).toBe(true);
    expect(await store.applyRowVerdict(await row('h17'), sent, { kind: 'sent', serverId: '5' })).toBe(true);
    expect(await store.applyRowVerdict(await row('j3'), { status: 'error' }, { kind: 'error', message: 'رد شد' })).toBe(true);
    expect(await store.getSaleByClientUuid('s1')).toMatchObject({ syncStatus: 'sent', serverId: '77', havaleMode: 'auto' });
    const hazine = await store.allHazine();
    expect(hazine.filter((h) => h.syncStatus === 'sent').map((h) => [h.clientUuid, h.serverId])).toEqual([['h17', '5']]);
    const moves = await store.allJabejaei();
    expect(moves.filter((j) => j.syncStatus === 'error').map((j) => [j.clientUuid, j.serverMessage])).toEqual([['j3', 'رد شد']]);
    expect((await row('h17')).status).toBe('sent');
  });

  it('an exit slip accepted after its draft was pulled keeps holding its quantity until the next pull', async () => {
    // Made offline yesterday; when the network came back a pull of the drafts and the push ran
    // together, and the pull did not see the slip.
    const slip = makeGhabz('h1', [['l1', '2']], { clientUuid: 'g1', createdAt: '2026-01-01T09:00:00.000Z' });
    await store.saveGhabzWithOutbox(slip, makeOutboxRow('ghabz', 'g1'));
    const pulledBefore = new Date(Date.now() - 60_000).toISOString();
    const drafts = [makeHavaleBaz('h1', [['l1', '5']], { pulledAt: pulledBefore })];
    expect(await store.applyRowVerdict(await row('g1'), { status: 'sent' }, { kind: 'sent', serverId: '31' })).toBe(true);

    const [sent] = await store.allGhabz();
    expect(sent.syncStatus).toBe('sent');
    expect(ghabzUsedQty([sent], drafts).get('l1')).toBe(2);
    const pulledAfter = [makeHavaleBaz('h1', [['l1', '3']], { pulledAt: new Date(Date.now() + 60_000).toISOString() })];
    expect(ghabzUsedQty([sent], pulledAfter).get('l1')).toBeUndefined();
  });

  it.each<[string, Partial<OutboxRow>]>([
    ['a newer payload', { payload: { clientUuid: 's1', closedAt: 'x' } }],
    ['a newer time', { updatedAt: '2026-01-01T09:00:00.000Z' }],
  ])('a row that took %s after it was sent keeps it, and so does its document', async (_name, change) => {
    await store.saveSaleWithOutbox(makeSale({ clientUuid: 's1' }), makeOutboxRow('faktor', 's1'));
    const sent = await row('s1');
    await store.updateOutbox(sent.id!, change);
    expect(await store.applyRowVerdict(sent, { status: 'sent' }, { kind: 'sent', serverId: '9' })).toBe(false);
    expect(await row('s1')).toMatchObject({ status: 'pending', ...change });
    expect(await store.getSaleByClientUuid('s1')).toMatchObject({ syncStatus: 'pending', serverId: null });
  });

  it('a document that cannot be written leaves its row unsent', async () => {
    await store.saveSaleWithOutbox(makeSale({ clientUuid: 's1' }), makeOutboxRow('faktor', 's1'));
    db().sale.hook('updating', () => {
      throw new Error('disk full');
    });
    await expect(store.applyRowVerdict(await row('s1'), { status: 'sent' }, { kind: 'sent', serverId: '9' })).rejects.toThrow();
    expect((await row('s1')).status).toBe('pending');
  });

  it('an accepted local party gives its id to the documents that name it; one dropped unsent leaves', async () => {
    await store.saveLocalCustomer(makeCustomer('p1', { id: null, isLocalOnly: true }));
    await store.saveLocalCustomer(makeCustomer('p2', { id: null, isLocalOnly: true }));
    await store.saveSaleWithOutbox(makeSale({ clientUuid: 's1', customerClientUuid: 'p1' }), makeOutboxRow('faktor', 's1'));
    await store.saveSaleWithOutbox(makeSale({ clientUuid: 's2', customerClientUuid: 'other' }), makeOutboxRow('faktor', 's2'));
    await store.saveHazineWithOutbox(makeHazine({ clientUuid: 'h1', customerClientUuid: 'p1' }), makeOutboxRow('hazine', 'h1'));
    await store.savePishFaktorWithOutbox(makePishFaktor({ clientUuid: 'o1', customerId: null, customerClientUuid: 'p1' }), makeOutboxRow('pishFaktor', 'o1'));
    await store.enqueueOutbox(makeOutboxRow('customer', 'p1'));
    await store.enqueueOutbox(makeOutboxRow('customer', 'p2', { status: 'error', message: 'تکراری' }));

    expect(await store.applyRowVerdict(await row('p1'), { status: 'sent' }, { kind: 'sent', serverId: 40 })).toBe(true);
    expect(await store.getCustomerByClientUuid('p1')).toMatchObject({ id: '40', isLocalOnly: false });
    expect([
      (await store.getSaleByClientUuid('s1'))?.customerId,
      (await store.getSaleByClientUuid('s2'))?.customerId,
      (await store.allHazine())[0].customerId,
      (await store.getPishFaktorByClientUuid('o1'))?.customerId,
    ]).toEqual(['40', null, '40', '40']);

    const p2 = await row('p2');
    expect(await store.removeOutboxDropped(p2.id!, () => null)).toBeNull();
    expect(await store.getCustomerByClientUuid('p2')).toBeUndefined();
    expect(await store.getOutbox(p2.id!)).toBeUndefined();
  });

  it('a removal sees the rows inside its transaction: refused, it changes nothing; done, the document is dropped with it', async () => {
    await store.saveSaleWithOutbox(makeSale({ clientUuid: 's1' }), makeOutboxRow('faktor', 's1', { status: 'error', message: 'کالا نامعتبر' }));
    await store.enqueueOutbox(makeOutboxRow('audit', 'a1', { status: 'sent' }));
    await store.enqueueOutbox(makeOutboxRow('ebtal', 'v1'));
    const target = await row('s1');
    const seen: string[][] = [];
    const refusal = await store.removeOutboxDropped(target.id!, (r, unsent) => {
      seen.push(unsent.map((u) => u.clientUuid));
      return r?.status === 'error' && unsent.length === 1 ? null : 'نه';
    });
    expect([refusal, seen]).toEqual(['نه', [['s1', 'v1']]]);
    expect(await store.getOutbox(target.id!)).toBeDefined();
    await store.removeOutbox((await row('v1')).id!);
    expect(await store.removeOutboxDropped(target.id!, () => null)).toBeNull();
    expect(await store.getSaleByClientUuid('s1')).toMatchObject({ syncStatus: 'dropped', serverMessage: 'کالا نامعتبر' });
  });
});
