// The outbox queue, lock, maintenance and audit log with a scripted push answer.
import { TestBed } from '@angular/core/testing';

import { POS_STORE, PosStore, type OutboxRow } from '../store';
import type { PosDb } from '../store/pos-db';
import { makeGhabz, makeHavaleBaz, makeHazine, makeOutboxRow, makePishFaktor, makeSale, makeTestStore } from '../store/testing/fixtures';
import { AuditService } from './audit.service';
import { DeviceApiService, type PushAnswer, type PushBody } from './device-api.service';
import { DeviceSessionService } from './device-session.service';
import { OutboxService } from './outbox.service';
import { SYNC_ACCESS, type SyncAccess } from './sync-access';

describe('OutboxService', () => {
  let store: PosStore;
  let dispose: () => Promise<void>;
  let outbox: OutboxService;
  let bodies: PushBody[];
  let answer: (body: PushBody) => Promise<PushAnswer>;
  let access: SyncAccess & { approver: { id: string } | null; asked: string[] };

  beforeEach(async () => {
    ({ store, dispose } = makeTestStore());
    await store.init();
    await store.setMeta({ deviceToken: 'tok', serverUrl: 'http://127.0.0.1:9' });
    bodies = [];
    answer = async () => ({ results: [] });
    access = {
      approver: { id: 'm1' },
      asked: [],
      currentKarbarId: () => 'k7',
      requireApproval: async (reason) => {
        access.asked.push(reason);
        return access.approver;
      },
    };
    TestBed.configureTestingModule({
      providers: [
        { provide: POS_STORE, useValue: store },
        { provide: SYNC_ACCESS, useValue: access },
        { provide: DeviceApiService, useValue: { push: (body: PushBody) => (bodies.push(body), answer(body)) } },
      ],
    });
    await TestBed.inject(DeviceSessionService).load();
    outbox = TestBed.inject(OutboxService);
  });
  afterEach(async () => {
    outbox.stop();
    TestBed.resetTestingModule();
    await dispose();
  });

  const rows = () => store.listOutbox();
  const settle = () => vi.waitFor(() => expect(outbox.syncing()).toBe(false));

  it('queued events are counted and pushed; a shift queued again during its push travels next round', async () => {
    let release!: () => void;
    const okAll = (body: PushBody): PushAnswer => ({
      results: (body.shiftha ?? []).map((s) => ({ clientUuid: String((s as { clientUuid: string }).clientUuid), kind: 'shift', status: 'ok', serverId: '90' })),
    });
    answer = (body) => new Promise((resolve) => (release = () => resolve(okAll(body))));
    await outbox.enqueueShift('sh1', { clientUuid: 'sh1', closedAt: null });
    // The recount runs in the background: the caller has its answer once the row is stored.
    await vi.waitFor(() => expect([outbox.pendingCount(), outbox.errorCount(), outbox.syncing()]).toEqual([1, 0, true]));
    await outbox.enqueueShift('sh1', { clientUuid: 'sh1', closedAt: 'x' });
    const [queued] = await rows();
    await vi.waitFor(() => expect(outbox.oldestPendingAt()).toBe(queued.createdAt));
    answer = async (body) => okAll(body);
    release();
    await vi.waitFor(() => expect(bodies.length).toBe(2));
    await settle();
    expect(bodies.map((b) => b.shiftha)).toEqual([[{ clientUuid: 'sh1', closedAt: null }], [{ clientUuid: 'sh1', closedAt: 'x' }]]);
    const left = await rows();
    expect(left.length).toBe(1);
    expect(left[0]).toMatchObject({ kind: 'shift', status: 'sent', payload: { closedAt: 'x' } });
  });

  it('a row queued while a push is under way goes right after it, not with a later round', async () => {
    let release!: () => void;
    answer = () => new Promise((resolve) => (release = () => resolve({ results: [] })));
    await outbox.enqueueEvent('audit', 'a1', { clientUuid: 'a1' });
    await vi.waitFor(() => expect(bodies.length).toBe(1));
    answer = async () => ({ results: [] });
    await outbox.enqueueEvent('audit', 'a2', { clientUuid: 'a2' });
    release();
    await vi.waitFor(() => expect(bodies.length).toBe(2));
    expect(bodies[1].auditha).toContainEqual({ clientUuid: 'a2' });
    await settle();
  });

  it('exclusive waits for a running push, holds the lock for its task and then runs a queued push', async () => {
    let release!: () => void;
    answer = () => new Promise((resolve) => (release = () => resolve({ results: [] })));
    await store.enqueueOutbox(makeOutboxRow('audit', 'a1'));
    const push = outbox.pushOutbox();
    const order: string[] = [];
    const task = outbox.exclusive(async () => {
      order.push(`task ${outbox.syncing()}`);
      await outbox.pushNow();
      return 42;
    });
    await new Promise((resolve) => setTimeout(resolve, 400));
    expect(order).toEqual([]);
    answer = async () => ({ results: [] });
    release();
    await push;
    expect(await task).toBe(42);
    expect(order).toEqual(['task true']);
    await vi.waitFor(() => expect(bodies.length).toBe(2));
    await settle();
    await expect(outbox.exclusive(() => Promise.reject(new Error('بد')))).rejects.toThrow('بد');
    expect(outbox.syncing()).toBe(false);
  });

  it('createLocalCustomer reuses a known party by its normalised mobile and queues a new one once', async () => {
    await store.putCustomer([
      { id: 's5', clientUuid: 's5', code: '5', name: 'کریم', mobile: '09121234567', saghfEtebar: null, updatedAt: 'x', isLocalOnly: false },
    ]);
    const known = await outbox.createLocalCustomer({ name: 'دیگر', mobile: '۰۹۱۲ ۱۲۳ ۴۵۶۷' });
    expect(known.id).toBe('s5');
    expect(await rows()).toEqual([]);

    answer = () => new Promise(() => undefined);
    const made = await outbox.createLocalCustomer({ name: '  نو  ', mobile: '+98 935 000 1111' });
    expect(made).toMatchObject({ id: null, name: 'نو', mobile: '09350001111', isLocalOnly: true });
    const again = await outbox.createLocalCustomer({ name: 'نو', mobile: '09350001111' });
    expect(again.clientUuid).toBe(made.clientUuid);
    expect((await rows()).map((r) => [r.kind, r.clientUuid, r.payload])).toEqual([
      ['customer', made.clientUuid, { clientUuid: made.clientUuid, name: 'نو', mobile: '09350001111' }],
    ]);
    const blank = await outbox.createLocalCustomer({ name: 'بی‌شماره', mobile: '' });
    expect(blank.clientUuid).not.toBe(made.clientUuid);
  });

  it.each([
    ['a shift queued twice at once', () => Promise.all([outbox.enqueueShift('sh9', { n: 1 }), outbox.enqueueShift('sh9', { n: 2 })])],
    [
      'a party made twice at once with one mobile',
      () => Promise.all([outbox.createLocalCustomer({ name: 'الف', mobile: '09351112222' }), outbox.createLocalCustomer({ name: 'الف', mobile: '۰۹۳۵۱۱۱۲۲۲۲' })]),
    ],
  ])('%s makes one row', async (_name, twice) => {
    answer = () => new Promise(() => undefined);
    await twice();
    expect((await rows()).length).toBe(1);
    expect((await store.allCustomer()).filter((c) => c.isLocalOnly).length).toBeLessThanOrEqual(1);
  });

  it.each([
    ['an audit event', () => TestBed.inject(AuditService).log('login', 'karbar'), () => store.allAuditEvents()],
    ['a local party', () => outbox.createLocalCustomer({ name: 'ب', mobile: '09120001111' }), () => store.allCustomer()],
  ])('%s whose row cannot be written is not stored either', async (_name, write, stored) => {
    (store as unknown as { db: PosDb }).db.outbox.hook('creating', () => {
      throw new Error('disk full');
    });
    await expect(write()).rejects.toThrow();
    expect(await stored()).toEqual([]);
  });

  it.each([
    ['a money document', () => outbox.enqueueHazine(makeHazine()), () => store.allHazine()],
    ['a marketer order', () => outbox.enqueuePishFaktor(makePishFaktor()), () => store.allPishFaktor()],
    [
      'an exit slip',
      async () => {
        await store.putHavaleBaz([makeHavaleBaz('h1', [['l1', '5']])]);
        return outbox.createGhabz(makeGhabz('h1', [['l1', '2']]), 'P1');
      },
      () => store.allGhabz(),
    ],
  ])('%s stored is reported saved when the recount after it fails, and is pushed', async (_name, save, stored) => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.spyOn(store, 'outboxCounts').mockRejectedValue(new Error('the recount failed'));
    await expect(save()).resolves.toBeDefined();
    expect((await stored()).length).toBe(1);
    await vi.waitFor(() => expect(bodies.length).toBe(1));
    await vi.waitFor(() => expect(errors).toHaveBeenCalledWith(expect.stringMatching(/^\[sync\]/), expect.anything()));
    await settle();
  });

  describe('removing a rejected row', () => {
    async function rejectedSale(): Promise<{ row: OutboxRow; saleId: number }> {
      const sale = makeSale({ clientUuid: 'sale1' });
      const row = makeOutboxRow('faktor', 'sale1', { status: 'error', message: 'کالا نامعتبر', attempts: 2, payload: { clientUuid: 'sale1' } });
      const saleId = await store.saveSaleWithOutbox(sale, row);
      return { row: (await rows()).find((r) => r.clientUuid === 'sale1')!, saleId };
    }

    it.each([
      ['a missing row', 'missing', 'فقط رکورد خطادار قابل حذف است.'],
      ['a pending row', 'pending', 'فقط رکورد خطادار قابل حذف است.'],
      ['a sale with an unsent return', 'return', 'این فاکتور برگشت یا ابطال ارسالنشده دارد'],
      ['a sale with an unsent void', 'void', 'این فاکتور برگشت یا ابطال ارسالنشده دارد'],
    ])('refuses %s without asking a manager', async (_name, setup, message) => {
      const { row } = await rejectedSale();
      let id = row.id!;
      if (setup === 'missing') id = 999;
      if (setup === 'pending') await store.updateOutbox(id, { status: 'pending' });
      if (setup === 'return') await store.enqueueOutbox(makeOutboxRow('faktor', 'ret1', { payload: { aslClientUuid: 'sale1' }, status: 'error' }));
      if (setup === 'void') await store.enqueueOutbox(makeOutboxRow('ebtal', 'v1', { payload: { faktorClientUuid: 'sale1' } }));
      expect(await outbox.deleteOutboxItem(id)).toEqual({ ok: false, message });
      expect(access.asked).toEqual([]);
      expect((await rows()).some((r) => r.id === row.id)).toBe(true);
    });

    it('a sent return does not hold the sale; parties and shifts have their own refusals', async () => {
      const party = makeOutboxRow('customer', 'cu1', { status: 'error' });
      const shift = makeOutboxRow('shift', 'sh1', { status: 'error' });
      const [partyId, shiftId] = [await store.enqueueOutbox(party), await store.enqueueOutbox(shift)];
      await store.enqueueOutbox(makeOutboxRow('hazine', 'h1', { payload: { customerClientUuid: 'cu1', shiftClientUuid: 'sh1' } }));
      expect(await outbox.deleteOutboxItem(partyId)).toEqual({ ok: false, message: 'این طرف حساب در اسناد ارسالنشده استفاده شده است' });
      expect(await outbox.deleteOutboxItem(shiftId)).toEqual({ ok: false, message: 'این شیفت در اسناد ارسالنشده استفاده شده است' });
      const { row } = await rejectedSale();
      await store.enqueueOutbox(makeOutboxRow('faktor', 'ret1', { payload: { aslClientUuid: 'sale1' }, status: 'sent' }));
      access.approver = null;
      expect(await outbox.deleteOutboxItem(row.id!)).toEqual({ ok: false, message: null });
      expect(access.asked).toEqual(['حذف رکورد خطادار از صف ارسال']);
    });

    it('with approval removes the row, drops the sale and writes "outbox_hazf"', async () => {
      answer = () => new Promise(() => undefined);
      const { row, saleId } = await rejectedSale();
      expect(await outbox.deleteOutboxItem(row.id!)).toEqual({ ok: true, message: null });
      expect(await store.getSale(saleId)).toMatchObject({ syncStatus: 'dropped', serverMessage: 'کالا نامعتبر' });
      const left = await rows();
      expect(left.map((r) => r.kind)).toEqual(['audit']);
      expect(left[0].payload).toMatchObject({
        karbarId: 'k7',
        taeedKonandeKarbarId: 'm1',
        action: 'outbox_hazf',
        entity: 'faktor',
        entityClientUuid: 'sale1',
        before: { kind: 'faktor', message: 'کالا نامعتبر', attempts: 2 },
        after: {},
      });
    });

    it('a row answered while the manager was asked is not removed', async () => {
      const { row } = await rejectedSale();
      access.requireApproval = async () => {
        await store.updateOutbox(row.id!, { status: 'sent' });
        return { id: 'm1' };
      };
      expect(await outbox.deleteOutboxItem(row.id!)).toEqual({ ok: false, message: 'وضعیت رکورد تغییر کرده است.' });
    });

    it('a local party that never reached the server leaves the party store', async () => {
      const party = await outbox.createLocalCustomer({ name: 'موقت', mobile: '09120000000' });
      await settle();
      const [row] = await rows();
      await store.updateOutbox(row.id!, { status: 'error' });
      expect((await outbox.deleteOutboxItem(row.id!)).ok).toBe(true);
      expect(await store.getCustomerByClientUuid(party.clientUuid)).toBeUndefined();
    });
  });

  it('the audit log cuts action and entity to 50 characters and queues the event', async () => {
    answer = () => new Promise(() => undefined);
    const audit = TestBed.inject(AuditService);
    const event = await audit.log('a'.repeat(60), 'e'.repeat(55));
    expect([event.action.length, event.entity.length, event.karbarId, event.before, event.after]).toEqual([50, 50, 'k7', null, null]);
    const [row] = await rows();
    expect(row).toMatchObject({ kind: 'audit', clientUuid: event.clientUuid, payload: { action: 'a'.repeat(50), before: {}, after: {} } });
  });
});
