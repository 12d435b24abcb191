import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { ManagerApprovalService, OperatorSessionService } from '../access';
import { POS_STORE, type Karbar, type Sale } from '../store';
import { makeOutboxRow, makeSale, makeShift, useTestStore } from '../store/testing/fixtures';
import { AuditService, OutboxService } from '../sync';
import {
  SaleVoidService,
  VOID_ALREADY,
  VOID_APPROVAL_REASON,
  VOID_DROPPED,
  VOID_HAS_RETURNS,
  VOID_INVALID_SALE,
  VOID_NOT_APPROVED,
  VOID_NOT_MOVAGHAT,
  VOID_ONLY_SALES,
  VOID_REASON_REQUIRED,
  VOID_SHIFT_CLOSED,
  VOID_WRITE_FAILED,
} from './sale-void.service';

const manager = { id: 'm5', name: 'مدیر' } as Karbar;

describe('SaleVoidService', () => {
  const store = useTestStore();
  let audits: unknown[][];
  let outbox: { refreshCounts: ReturnType<typeof vi.fn>; pushNow: ReturnType<typeof vi.fn> };

  beforeEach(() => {
    audits = [];
    outbox = { refreshCounts: vi.fn(async () => undefined), pushNow: vi.fn(async () => undefined) };
    TestBed.configureTestingModule({
      providers: [
        SaleVoidService,
        { provide: POS_STORE, useFactory: store },
        { provide: OperatorSessionService, useValue: { operator: signal({ id: 'k1', name: 'سارا' }) } },
        { provide: AuditService, useValue: { log: async (...args: unknown[]) => void audits.push(args) } },
        { provide: OutboxService, useValue: outbox },
      ],
    });
  });
  afterEach(() => TestBed.resetTestingModule());

  const service = () => TestBed.inject(SaleVoidService);
  const approvals = () => TestBed.inject(ManagerApprovalService);

  /** A stored sale with its own "faktor" row, as the register saves one. */
  async function saved(fields: Partial<Sale> = {}): Promise<Sale> {
    const sale = makeSale(fields);
    sale.id = await store().saveSaleWithOutbox(sale, makeOutboxRow('faktor', sale.clientUuid));
    return sale;
  }

  describe('canVoid', () => {
    const closed = makeShift({ closedAt: '2026-01-01T18:00:00.000Z' });
    const open = makeShift();

    beforeEach(async () => {
      await store().saveShift(closed);
      await store().saveShift(open);
    });

    it.each<[string, Partial<Sale>, string | null]>([
      ['a return', { noe: 'bargasht' }, VOID_ONLY_SALES],
      ['a provisional sale', { vaziat: 'movaghat' }, VOID_NOT_MOVAGHAT],
      ['a voided sale', { vaziat: 'batel' }, VOID_ALREADY],
      ['a sale whose row was dropped', { syncStatus: 'dropped' }, VOID_DROPPED],
      ['a sale with a return', { clientUuid: 'with-return' }, VOID_HAS_RETURNS],
      // The operator's newer shift is open; the sale's own shift decides.
      ['a sale of a closed shift', { shiftClientUuid: closed.clientUuid }, VOID_SHIFT_CLOSED],
      ['a sale without a shift', { shiftClientUuid: null }, null],
      ['a sale whose shift is not on the device', { shiftClientUuid: 'gone' }, null],
      ['a sale of the open shift', { shiftClientUuid: open.clientUuid }, null],
      ['an unsent sale without a state', { vaziat: undefined as never, syncStatus: 'pending' }, null],
      ['a sale the server rejected', { syncStatus: 'error' }, null],
      // The first rule that applies gives the answer.
      ['a voided return', { noe: 'bargasht', vaziat: 'batel' }, VOID_ONLY_SALES],
      ['a dropped sale with a return', { clientUuid: 'with-return', syncStatus: 'dropped' }, VOID_DROPPED],
    ])('%s', async (_, fields, reason) => {
      // A return that is still unsent (and provisional) counts like any other.
      await saved({ noe: 'bargasht', aslClientUuid: 'with-return', vaziat: 'movaghat' });
      const sale = await saved(fields);
      expect(await service().canVoid(sale)).toEqual(reason === null ? { ok: true } : { ok: false, reason });
    });
  });

  describe('voidSale', () => {
    it.each<[string, Partial<Sale>, string, string]>([
      ['a rule refuses', { vaziat: 'movaghat' }, 'دلیل', VOID_NOT_MOVAGHAT],
      ['the reason is blank', {}, '  \n ', VOID_REASON_REQUIRED],
    ])('asks no manager when %s', async (_, fields, reason, message) => {
      const sale = await saved(fields);
      const asked = vi.spyOn(approvals(), 'requireApproval');
      expect(await service().voidSale(sale, reason)).toEqual({ ok: false, message });
      expect(asked).not.toHaveBeenCalled();
    });

    it('refuses a sale without a local id before asking', async () => {
      const asked = vi.spyOn(approvals(), 'requireApproval');
      expect(await service().voidSale(makeSale(), 'دلیل')).toEqual({ ok: false, message: VOID_INVALID_SALE });
      expect(asked).not.toHaveBeenCalled();
    });

    it('a refused approval writes nothing', async () => {
      const sale = await saved();
      const result = service().voidSale(sale, 'اشتباه');
      await vi.waitFor(() => expect(approvals().pending()?.reason).toBe(VOID_APPROVAL_REASON));
      approvals().settle(null);
      expect(await result).toEqual({ ok: false, message: VOID_NOT_APPROVED });
      expect(await store().getSale(sale.id)).toEqual(sale);
      expect((await store().listOutbox()).map((r) => r.kind)).toEqual(['faktor']);
      expect(audits).toEqual([]);
    });

    it('marks the sale voided, queues its own void event, audits with the approver and asks for a push', async () => {
      const sale = await saved({ syncStatus: 'pending' });
      const result = service().voidSale(sale, '  مشتری منصرف شد ');
      await vi.waitFor(() => expect(approvals().pending()).not.toBeNull());
      approvals().settle(manager);
      expect(await result).toEqual({ ok: true });

      const voided = (await store().getSale(sale.id))!;
      expect(voided).toMatchObject({
        vaziat: 'batel', batelElat: 'مشتری منصرف شد', batelKarbarId: 'k1', batelTaeedKonandeKarbarId: 'm5', syncStatus: 'pending',
      });
      const rows = await store().listOutbox();
      expect(rows.map((r) => r.kind)).toEqual(['faktor', 'ebtal']);
      const ebtal = rows[1];
      expect(ebtal.clientUuid).not.toBe(sale.clientUuid);
      expect(ebtal.payload).toEqual({
        clientUuid: ebtal.clientUuid, faktorClientUuid: sale.clientUuid, elat: 'مشتری منصرف شد', karbarId: 'k1', taeedKonandeKarbarId: 'm5', tarikh: voided.batelAt,
      });
      expect(rows[0].payload).toEqual(expect.objectContaining({ clientUuid: sale.clientUuid }));
      expect(audits).toEqual([['void', 'faktor', sale.clientUuid, { vaziat: 'ghatei' }, { vaziat: 'batel', elat: 'مشتری منصرف شد' }, 'm5']]);
      await vi.waitFor(() => expect(outbox.pushNow).toHaveBeenCalled());
    });

    it('a failed write leaves the sale final, with no void row and no audit event', async () => {
      const sale = await saved();
      vi.spyOn(store(), 'voidSaleWithOutbox').mockRejectedValue(new Error('QuotaExceededError'));
      vi.spyOn(console, 'error').mockImplementation(() => undefined);
      const result = service().voidSale(sale, 'دلیل');
      await vi.waitFor(() => expect(approvals().pending()).not.toBeNull());
      approvals().settle(manager);
      expect(await result).toEqual({ ok: false, message: VOID_WRITE_FAILED });
      expect((await store().getSale(sale.id))?.vaziat).toBe('ghatei');
      expect((await store().listOutbox()).map((r) => r.kind)).toEqual(['faktor']);
      expect([audits, outbox.pushNow.mock.calls]).toEqual([[], []]);
    });

    // Another tab on this store may write while this one waits for the manager: the void is
    // decided by the sale and its returns as stored when it is written, and only one stands.
    it.each<[string, (sale: Sale) => Promise<unknown>, string, string[]]>([
      ['a return of the sale', (sale) => saved({ noe: 'bargasht', aslClientUuid: sale.clientUuid }), VOID_HAS_RETURNS, ['faktor', 'faktor']],
      ['a void of the sale', (sale) => store().voidSaleWithOutbox(sale.id!, { vaziat: 'batel', batelElat: 'تب دیگر' }, makeOutboxRow('ebtal', 'e-other')), VOID_ALREADY, ['faktor', 'ebtal']],
    ])('%s stored while the manager is asked wins, and this void stores nothing', async (_, other, message, kinds) => {
      const sale = await saved();
      const result = service().voidSale(sale, 'دلیل');
      await vi.waitFor(() => expect(approvals().pending()).not.toBeNull());
      await other(sale);
      approvals().settle(manager);
      expect(await result).toEqual({ ok: false, message });
      expect((await store().getSale(sale.id))?.batelElat ?? null).toBe(message === VOID_ALREADY ? 'تب دیگر' : null);
      expect((await store().listOutbox()).map((r) => r.kind)).toEqual(kinds);
      expect([audits, outbox.pushNow.mock.calls]).toEqual([[], []]);
    });

    it('a sale deleted meanwhile is reported invalid and nothing is queued', async () => {
      const sale = await saved();
      await store().deleteSale(sale.id!);
      const result = service().voidSale(sale, 'دلیل');
      await vi.waitFor(() => expect(approvals().pending()).not.toBeNull());
      approvals().settle(manager);
      expect(await result).toEqual({ ok: false, message: VOID_INVALID_SALE });
      expect((await store().listOutbox()).map((r) => r.kind)).toEqual(['faktor']);
    });
  });
});
