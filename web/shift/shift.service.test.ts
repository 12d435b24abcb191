// Shift rules: the operator's own open shift, one queued row per shift, documents written with
// their rows, and a second press while the first runs.
import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { POS_STORE, SHIFT_ALREADY_OPEN, type ServerId } from '../store';
import { makeOutboxRow, makeSale, makeShift, useTestStore } from '../store/testing/fixtures';
import { DeviceApiService, OutboxService, SyncService } from '../sync';
import { AMOUNT_REQUIRED, INVALID_SHIFT, REASON_REQUIRED, SHIFT_ALREADY_CLOSED, SHIFT_OPERATOR_ID, ShiftService } from './shift.service';

describe('ShiftService', () => {
  const store = useTestStore();
  let operator: ReturnType<typeof signal<ServerId | null>>;
  let pushes: number;
  let service: ShiftService;

  beforeEach(() => {
    operator = signal<ServerId | null>('k1');
    pushes = 0;
    TestBed.configureTestingModule({
      providers: [
        { provide: POS_STORE, useValue: store() },
        { provide: SHIFT_OPERATOR_ID, useValue: operator },
        { provide: OutboxService, useValue: { refreshCounts: async () => undefined, pushNow: async () => void pushes++ } },
        { provide: SyncService, useValue: { online: signal(false) } },
        { provide: DeviceApiService, useValue: {} },
      ],
    });
    service = TestBed.inject(ShiftService);
  });
  afterEach(() => TestBed.resetTestingModule());

  const switchTo = async (id: ServerId | null) => {
    operator.set(id);
    TestBed.tick();
    await vi.waitFor(async () => {
      const open = id ? ((await store().getOpenShiftForKarbar(id)) ?? null) : null;
      expect(service.currentShift()?.id ?? null).toBe(open?.id ?? null);
    });
  };

  it('opening stores the shift with its row and a close while offline travels in that same row', async () => {
    const opened = await service.openShift('1500000');
    expect(service.currentShift()).toEqual(opened);
    expect(opened).toMatchObject({ karbarId: 'k1', mojodiAvalie: '1500000', closedAt: null, shomareshKor: false, syncStatus: 'pending' });
    expect(opened.createdAt).toBe(opened.openedAt);

    const closed = await service.closeShift(opened, { '1000000': 1, '100000': 5 }, '1520000', true);
    expect(service.hasOpenShift()).toBe(false);
    expect(await store().getShiftByClientUuid(opened.clientUuid)).toEqual(closed);
    const rows = await store().listOutbox();
    expect(rows.length).toBe(1);
    expect(rows[0]).toMatchObject({ kind: 'shift', clientUuid: opened.clientUuid, status: 'pending' });
    expect(rows[0].payload).toEqual({
      clientUuid: opened.clientUuid,
      karbarId: 'k1',
      openedAt: opened.openedAt,
      mojodiAvalie: '1500000',
      closedAt: closed.closedAt,
      mablaghShomaresh: '1520000',
      shomaresh: { '1000000': 1, '100000': 5 },
      shomareshKor: true,
    });
    await vi.waitFor(() => expect(pushes).toBe(2));
  });

  it('a close after the opening was sent queues a second row; a closed or unsaved shift cannot be closed', async () => {
    const opened = await service.openShift('0');
    const [sent] = await store().listOutbox();
    await store().updateOutbox(sent.id!, { status: 'sent' });
    await service.closeShift(opened, {}, '0', false);
    expect((await store().listOutbox()).map((r) => [r.status, r.payload['closedAt'] !== null])).toEqual([
      ['sent', false],
      ['pending', true],
    ]);
    await expect(service.closeShift(opened, {}, '0', false)).rejects.toThrow(SHIFT_ALREADY_CLOSED);
    const { id: _, ...unsaved } = opened;
    await expect(service.closeShift(unsaved, {}, '0', false)).rejects.toThrow(INVALID_SHIFT);
    expect((await store().listOutbox()).length).toBe(2);
  });

  it("each operator sees only his own open shift, across sign-outs", async () => {
    await store().saveShift(makeShift({ karbarId: 'k2', closedAt: '2026-01-01T09:00:00.000Z' }));
    await switchTo('k1');
    const mine = await service.openShift('100');
    await switchTo('k2');
    expect(service.currentShift()).toBeNull();
    const his = await service.openShift('200');
    expect(his.karbarId).toBe('k2');
    await switchTo(null);
    expect(service.currentShift()).toBeNull();
    await switchTo('k1');
    expect(service.currentShift()?.clientUuid).toBe(mine.clientUuid);
  });

  it.each([
    ['settled into the next shift', (id: number, next: string) => store().updateSale(id, { vaziat: 'ghatei', shiftClientUuid: next })],
    ['deleted', (id: number) => store().deleteSale(id)],
  ])("a closed shift keeps its provisional sale's count when the sale is %s afterwards", async (_case, change) => {
    const closing = await service.openShift('0');
    const provisional = makeSale({ vaziat: 'movaghat', shiftClientUuid: closing.clientUuid });
    const id = await store().saveSaleWithOutbox(provisional, makeOutboxRow('faktor', provisional.clientUuid));
    const closed = await service.closeShift(closing, {}, '0', false);
    const atClose = await service.computeLocalReport(closed);
    expect(atClose.tedadMovaghat).toBe(1);

    const next = await service.openShift('0');
    await change(id, next.clientUuid);
    const stored = (await store().getShiftByClientUuid(closed.clientUuid))!;
    expect(await service.computeLocalReport(stored)).toEqual(atClose);
    expect((await service.computeLocalReport(next)).tedadMovaghat).toBe(0);
  });

  it('a cash movement carries the current shift and is stored with its "jabejaei" row', async () => {
    const outside = await service.cashMovement('vorood', '5000', ' بدون شیفت ');
    expect(outside).toMatchObject({ shiftClientUuid: null, elat: 'بدون شیفت' });
    const shift = await service.openShift('0');
    const out = await service.cashMovement('khorooj', '25000', '  خرید لوازم ');
    expect(out).toMatchObject({ shiftClientUuid: shift.clientUuid, karbarId: 'k1', noe: 'khorooj', mablagh: '25000', elat: 'خرید لوازم', syncStatus: 'pending', serverMessage: null });
    expect(out.createdAt).toBe(out.tarikh);
    const row = (await store().listOutbox()).find((r) => r.clientUuid === out.clientUuid)!;
    expect(row.kind).toBe('jabejaei');
    expect(row.payload).toEqual({
      clientUuid: out.clientUuid,
      shiftClientUuid: shift.clientUuid,
      karbarId: 'k1',
      noe: 'khorooj',
      mablagh: '25000',
      elat: 'خرید لوازم',
      tarikh: out.tarikh,
    });
  });

  it.each([
    ['0', 'x', AMOUNT_REQUIRED],
    ['', 'x', AMOUNT_REQUIRED],
    ['12a', 'x', AMOUNT_REQUIRED],
    ['100', '   ', REASON_REQUIRED],
  ])('a cash movement of %j for %j is refused and nothing is stored', async (amount, reason, message) => {
    await expect(service.cashMovement('vorood', amount, reason)).rejects.toThrow(message);
    expect([(await store().allJabejaei()).length, (await store().listOutbox()).length]).toEqual([0, 0]);
  });

  it('before its first read the shift is not known; an opening then finds the open one and opens none', async () => {
    const open = makeShift({ karbarId: 'k1' });
    await store().saveShiftWithOutbox(open, makeOutboxRow('shift', open.clientUuid));
    expect([service.currentShift(), service.shiftRead()]).toEqual([null, false]);
    await expect(service.openShift('10')).rejects.toThrow(SHIFT_ALREADY_OPEN);
    await vi.waitFor(() => expect(service.shiftRead()).toBe(true));
    expect(service.currentShift()?.clientUuid).toBe(open.clientUuid);
    expect((await store().allShifts()).length).toBe(1);
  });

  it('a second press while the first runs is the same operation and stores one document', async () => {
    const [a, b] = await Promise.all([service.openShift('10'), service.openShift('10')]);
    expect(a).toBe(b);
    const [m, n] = await Promise.all([service.cashMovement('vorood', '1', 'r'), service.cashMovement('vorood', '1', 'r')]);
    expect(m).toBe(n);
    const [c, d] = await Promise.all([service.closeShift(a, {}, '0', false), service.closeShift(a, {}, '0', false)]);
    expect(c).toBe(d);
    expect([(await store().allShifts()).length, (await store().allJabejaei()).length, (await store().listOutbox()).length]).toEqual([1, 1, 2]);
    expect(service.busy()).toBe(false);
    expect((await service.openShift('5')).id).not.toBe(a.id);
  });

  it('a failed write rejects and leaves the current shift as it was', async () => {
    const failing = store();
    vi.spyOn(failing, 'saveShiftWithOutbox').mockRejectedValueOnce(new Error('disk'));
    await expect(service.openShift('10')).rejects.toThrow('disk');
    expect(service.currentShift()).toBeNull();
    expect(service.busy()).toBe(false);
  });
});
