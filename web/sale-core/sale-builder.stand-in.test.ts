/// <reference types="node" />
// Editing and deleting provisional sales, unsent and sent, against the stand-in server.
import { TestBed } from '@angular/core/testing';

import { DEMO_DEVICES } from '../../tools/stand-in/demo-shop';
import { StandIn, startStandIn } from '../../tools/stand-in/server';
import { ShiftService } from '../shift';
import { PushBody } from '../sync';
import { Sale, type SoldCartWrite } from '../store';
import { makeCardTxn, makeShift } from '../store/testing/fixtures';
import { TAKEN_NOT_WRITTEN, TakenNotWrittenError } from './sale-builder.service';
import { SaleBuilderBed, cartLine, cartOf, cash, makeSaleBuilderBed } from './testing/sale-builder-bed';

const OFFLINE_EDIT = 'این فاکتور به سرور رفته است؛ برای ویرایش فاکتور اتصال به سرور لازم است.';
const OFFLINE_DELETE = 'این فاکتور به سرور رفته است؛ برای حذف فاکتور اتصال به سرور لازم است.';

describe('SaleBuilderService with provisional sales against the stand-in server', () => {
  let srv: StandIn;
  let bed: SaleBuilderBed;

  beforeAll(async () => {
    srv = await startStandIn();
  });
  afterAll(async () => {
    await srv.stop();
  });
  afterEach(async () => {
    await bed.dispose();
  });

  /** Enrols the register as the given demo device; its device record comes from the server. */
  async function enrol(code: string, realSync = false): Promise<void> {
    srv.reset();
    bed = await makeSaleBuilderBed(null, realSync);
    await bed.session.setServerUrl(srv.url);
    await bed.session.activate(await bed.api.activate(code, '1.0.0'));
    await bed.session.applyMe(await bed.api.me());
    srv.requests.clear();
  }

  const bread = (teadad: string) => cartOf([cartLine('301', teadad, '80000')]);

  async function provisional(teadad = '1'): Promise<Sale> {
    return bed.builder.finalizeSale(bread(teadad), [], { noe: 'forosh', vaziat: 'movaghat' });
  }

  /** Sends the sale's row the way the push does and marks row and sale sent. */
  async function send(sale: Sale): Promise<Sale> {
    const row = (await bed.store.listOutbox()).find((r) => r.clientUuid === sale.clientUuid)!;
    const body: PushBody = {
      shiftha: [],
      customers: [],
      pishFaktorha: [],
      faktors: [row.payload],
      ebtalha: [],
      hazineha: [],
      jabejaeiha: [],
      ghabzha: [],
      auditha: [],
    };
    const answer = await bed.api.push(body);
    expect(answer.results?.[0]).toMatchObject({ status: 'ok' });
    await bed.store.updateOutbox(row.id!, { status: 'sent' });
    await bed.store.updateSale(sale.id!, { syncStatus: 'sent', serverId: answer.results![0].serverId ?? null });
    srv.requests.clear();
    return (await bed.store.getSale(sale.id))!;
  }

  const serverCalls = () => srv.requests.list().filter((r) => r.path.startsWith('faktor'));

  it('edits and deletes an unsent provisional sale locally, with its row reset, under the lock', async () => {
    await enrol(DEMO_DEVICES.shop1.code);
    const sale = await provisional();
    const [row] = await bed.store.listOutbox();
    await bed.store.updateOutbox(row.id!, { status: 'error', message: 'رد شد', attempts: 3 });

    const edited = await bed.builder.editSale(sale, bread('2'), [], 'movaghat');
    expect(edited).toMatchObject({ id: sale.id, clientUuid: sale.clientUuid, shomareDastgah: sale.shomareDastgah, mablaghKol: '160000' });
    expect(await bed.store.getSale(sale.id)).toEqual(edited);
    const [after] = await bed.store.listOutbox();
    expect(after).toMatchObject({ status: 'pending', message: null, attempts: 0 });
    expect((after.payload['kalaList'] as { teadad: string }[])[0].teadad).toBe('2');
    expect(bed.fakes.audits).toEqual([
      { action: 'edit_movaghat', entity: 'faktor', entityClientUuid: sale.clientUuid, before: { vaziat: 'movaghat' }, after: { vaziat: 'movaghat' } },
    ]);

    await bed.builder.deleteMovaghat(edited);
    expect(await bed.store.getSale(sale.id)).toBeUndefined();
    expect(await bed.store.listOutbox()).toEqual([]);
    expect(bed.fakes.audits.map((a) => a.action)).toEqual(['edit_movaghat', 'delete_movaghat']);
    expect(bed.fakes.calls.filter((c) => c === 'exclusive')).toHaveLength(2);
    expect(serverCalls()).toEqual([]);
  });

  it('settles a sent provisional sale on the server, numbering its exit slip when the device makes one per sale', async () => {
    await enrol(DEMO_DEVICES.shop2.code);
    const sale = await send(await provisional());
    expect(sale.shomareGhabzDastgah).toBeUndefined();

    // The money it takes lands in the shift open now.
    bed.fakes.shift.set(makeShift({ clientUuid: 'shift-now' }));
    const settled = await bed.builder.editSale(sale, bread('2'), [cash('160000')], 'ghatei');
    const [put] = serverCalls();
    expect(put).toMatchObject({ method: 'PUT', path: `faktor/${sale.clientUuid}` });
    expect(put.body).toMatchObject({
      vaziat: 'ghatei',
      shomareGhabzDastgah: 'P2-1',
      shiftClientUuid: 'shift-now',
      pardakhtList: [{ noe: 'naghd', mablagh: '160000' }],
    });
    expect(settled).toMatchObject({ vaziat: 'ghatei', syncStatus: 'sent', serverId: sale.serverId, shomareGhabzDastgah: 'P2-1', mojodiManfi: false });
    expect(await bed.store.getSale(sale.id)).toEqual(settled);
    // The server had it already: its sent row stays as it was.
    expect((await bed.store.listOutbox()).map((r) => r.status)).toEqual(['sent']);
    expect(bed.fakes.audits[0]).toMatchObject({ action: 'settle_movaghat', before: { vaziat: 'movaghat' }, after: { vaziat: 'ghatei' } });
  });

  // The server took the settle; the device's write of it fails once, or again. The card charge the
  // sale names is never left free to be taken by another sale, and the sale is written on the device
  // before the next submission may take a charge.
  it.each([
    ['once: written again at once', 1],
    ['twice: its charge is marked used by it, and the sale written before the next submission', 2],
  ])('a sent provisional sale settled by card whose device write fails %s', async (_name, failures) => {
    await enrol(DEMO_DEVICES.shop1.code);
    const sale = await send(await provisional());
    bed.fakes.shift.set(makeShift({ clientUuid: 'shift-now' }));
    const txn = makeCardTxn({ amount: '160000', referenceNumber: 'R1', orderRef: `edit:${sale.clientUuid}` });
    await bed.store.saveCardTxn(txn);
    const pos = { ...cash('160000'), noe: 'pos' as const, posDeviceId: bed.session.posDevices()[0]?.id ?? null, codeRahgiri: 'R1', cardTxnClientUuid: txn.clientUuid };
    const sold: SoldCartWrite = {
      fate: 'sale',
      cartKey: `edit:${sale.clientUuid}`,
      tabId: null,
      emptyCart: cartOf([]),
      mizName: null,
      cardTxnClientUuids: [txn.clientUuid],
    };
    const write = bed.store.updateSaleWithCart.bind(bed.store);
    let failing = failures;
    vi.spyOn(bed.store, 'updateSaleWithCart').mockImplementation(async (...args) => {
      if (failing-- > 0) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      return write(...args);
    });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const settling = bed.builder.editSale(sale, bread('2'), [pos], 'ghatei', sold);
    if (failures === 1) {
      await expect(settling).resolves.toMatchObject({ vaziat: 'ghatei' });
    } else {
      await expect(settling).rejects.toBeInstanceOf(TakenNotWrittenError);
      expect(await bed.store.getSale(sale.id)).toMatchObject({ vaziat: 'movaghat' });
      expect(await bed.store.getCardTxnByClientUuid(txn.clientUuid)).toMatchObject({ status: 'used', saleClientUuid: sale.clientUuid });
      failing = 1;
      await expect(bed.builder.writeTakenAgain()).rejects.toThrowError(TAKEN_NOT_WRITTEN);
      await bed.builder.writeTakenAgain();
    }
    expect(await bed.store.getSale(sale.id)).toMatchObject({ vaziat: 'ghatei', syncStatus: 'sent', pardakhtList: [{ noe: 'pos', cardTxnClientUuid: txn.clientUuid }] });
    expect(await bed.store.getCardTxnByClientUuid(txn.clientUuid)).toMatchObject({ status: 'used', saleClientUuid: sale.clientUuid });
    expect(serverCalls().filter((r) => r.method === 'PUT')).toHaveLength(1);
  });

  it('a failed server edit changes nothing locally and says why', async () => {
    await enrol(DEMO_DEVICES.shop1.code);
    const sale = await send(await provisional());
    const cases: [object, string][] = [
      [{ drop: true }, OFFLINE_EDIT],
      [{ status: 409, body: { message: 'روز بسته شده است.' } }, 'روز بسته شده است.'],
      [{ status: 500, body: { error: 'خطای سرور' } }, 'خطای سرور'],
      [{ status: 500 }, 'ویرایش فاکتور ناموفق بود.'],
    ];
    for (const [fault, message] of cases) {
      srv.faults.clear();
      srv.faults.add({ path: 'faktor/*', method: 'PUT', ...fault });
      await expect(bed.builder.editSale(sale, bread('3'), [], 'movaghat')).rejects.toThrowError(message);
      expect(await bed.store.getSale(sale.id)).toEqual(sale);
    }
    expect(bed.fakes.locked()).toBe(false);
    expect(bed.fakes.audits).toEqual([]);
  });

  it('deletes a sent provisional sale on the server, and keeps it when the server cannot be reached', async () => {
    await enrol(DEMO_DEVICES.shop1.code);
    const kept = await send(await provisional());
    srv.faults.add({ path: 'faktor/*', method: 'DELETE', drop: true, times: 1 });
    await expect(bed.builder.deleteMovaghat(kept)).rejects.toThrowError(OFFLINE_DELETE);
    expect(await bed.store.getSale(kept.id)).toEqual(kept);

    await bed.builder.deleteMovaghat(kept);
    expect(serverCalls().at(-1)).toMatchObject({ method: 'DELETE', status: 200 });
    expect(await bed.store.getSale(kept.id)).toBeUndefined();
    await expect(bed.api.editFaktor(kept.clientUuid, {})).rejects.toMatchObject({ status: 404 });
    expect(bed.fakes.audits.map((a) => a.action)).toEqual(['delete_movaghat']);
  });

  it('with the real sync engine and shift service, a recorded sale is stamped, pushed and marked sent', async () => {
    await enrol(DEMO_DEVICES.shop1.code, true);
    const shift = await TestBed.inject(ShiftService).openShift('0');
    const sale = await provisional();
    expect(sale.shiftClientUuid).toBe(shift.clientUuid);
    await vi.waitFor(async () => expect((await bed.store.getSale(sale.id))?.syncStatus).toBe('sent'), { timeout: 10_000 });
    const sent = (await bed.store.getSale(sale.id))!;
    expect(sent.serverId).toBeTruthy();

    const settled = await bed.builder.editSale(sent, bread('2'), [cash('160000')], 'ghatei');
    expect(settled).toMatchObject({ syncStatus: 'sent', vaziat: 'ghatei' });
    expect(srv.requests.list().find((r) => r.method === 'PUT')?.body).toMatchObject({ vaziat: 'ghatei' });
    await vi.waitFor(async () => expect((await bed.store.listOutbox()).map((r) => [r.kind, r.status])).toEqual([
      ['shift', 'sent'],
      ['faktor', 'sent'],
      ['audit', 'sent'],
    ]), { timeout: 10_000 });
  });
});
