import { TestBed } from '@angular/core/testing';

import type { CartTab, SalePayment } from '../../store';
import type { CardChargeLoop, CardDecision } from './card-charge-loop';
import {
  CONFIRMED_NOT_PAID,
  DECIDED_ELSEWHERE,
  LEFT_FOR_LATER,
  NO_FIRM_ANSWER,
  PAID_ELSEWHERE,
  SPARE_TOO_LARGE,
  spareUseText,
  unstoredApprovalText,
  unstoredDoubtText,
} from './card-charge-loop';
import { CardOrderRefs, cardOrderKey } from './card-order-refs.service';
import { CLOSED_DURING_CHARGE } from './card-reader.service';
import { NO_REFERENCE, bridgeOrderId, errorText } from './card-reply';
import { TAB_KEY, alertOf, cardRow, rowsOf, useCardBed, until } from './testing/card-bed';

/** A table's cart, and an empty cart to hold. */
const TABLE_KEY = cardOrderKey({ editClientUuid: null, mizName: '۴', activeTabId: null });
const EMPTY = { lines: [], customerId: null, customerClientUuid: null, customerLabel: 'مشتری عمومی', mizName: null, takhfif: '0', tozihat: '' };

describe('CardChargeLoop', () => {
  const bed = useCardBed();

  /** Charges the rows as the ordinary cart of the bed's tab; the rows, or null when no sale may be saved. */
  const charge = async (loop: CardChargeLoop, rows: SalePayment[], key = TAB_KEY) => rowsOf(await loop.chargeCardReaders(rows, key));

  /** Waits for the uncertain phase, types the reference and decides. */
  async function decideWhenAsked(loop: CardChargeLoop, decision: CardDecision, reference?: string) {
    await until(() => expect(loop.cardState()?.phase).toBe('uncertain'));
    if (reference !== undefined) loop.cardRefInput.set(reference);
    loop.decideCard(decision);
  }

  it('charges each connected card row and writes the results in; typed and manual rows are left alone', async () => {
    const { loop, host } = bed();
    const payments = [
      { ...cardRow('3000', 'p1'), noe: 'naghd' as const },
      cardRow('7000', 'p1', { codeRahgiri: 'typed' }),
      cardRow('2000', 'p3'),
      cardRow('5000', 'p1'),
    ];
    const out = await charge(loop, payments);
    expect(host.requests.map((r) => r.request.amount)).toEqual([5000]);
    expect(out!.slice(0, 3)).toEqual(payments.slice(0, 3));
    expect(out![3]).toMatchObject({ codeRahgiri: 'R1', terminalId: 'T1', traceNumber: 'S1' });
    expect(out![3].cardTxnClientUuid).toMatch(/^[0-9a-f-]{36}$/);
    expect(payments[3].cardTxnClientUuid).toBeUndefined();
    expect(loop.cardState()).toBeNull();
  });

  it('two rows of the same terminal and amount are two charges', async () => {
    const { loop, host } = bed();
    const out = await charge(loop, [cardRow('5000'), cardRow('5000')]);
    expect(host.requests).toHaveLength(2);
    expect(new Set(out!.map((p) => p.cardTxnClientUuid)).size).toBe(2);

    // The sale failed to save: a new submission takes both charges again without a request.
    const again = await charge(loop, [cardRow('5000'), cardRow('5000')]);
    expect(host.requests).toHaveLength(2);
    expect(new Set(again!.map((p) => p.cardTxnClientUuid))).toEqual(new Set(out!.map((p) => p.cardTxnClientUuid)));
  });

  it('an uncertain charge left for later is shown again on the next submission without a new request', async () => {
    const { loop, host, cards } = bed();
    host.answers.push({ outcome: 'uncertain' });
    const first = loop.chargeCardReaders([cardRow('5000')], TAB_KEY);
    await until(() => expect(loop.cardState()).toMatchObject({ phase: 'uncertain', amount: '5000', deviceName: 'ملت', message: NO_FIRM_ANSWER }));
    loop.decideCard('later');
    expect(await first).toEqual({ ok: false, alert: LEFT_FOR_LATER });
    expect(loop.cardState()).toBeNull();

    const second = loop.chargeCardReaders([cardRow('5000')], TAB_KEY);
    await decideWhenAsked(loop, 'later');
    expect(rowsOf(await second)).toBeNull();
    expect(host.requests).toHaveLength(1);
    expect(cards.openCount()).toBe(1);
  });

  it('not paid, then a new submission charges again under the same order reference', async () => {
    const { loop, host, store } = bed();
    host.answers.push({ outcome: 'uncertain', message: 'timeout' });
    const first = loop.chargeCardReaders([cardRow('5000')], TAB_KEY);
    await decideWhenAsked(loop, 'notPaid');
    expect(alertOf(await first)).toBe(CONFIRMED_NOT_PAID);

    const out = await charge(loop, [cardRow('5000')]);
    expect(host.requests).toHaveLength(2);
    const [paid, resolved] = await store.allCardTxn();
    expect([resolved.status, paid.status]).toEqual(['resolvedNotPaid', 'approved']);
    expect(paid.orderRef).toBe(resolved.orderRef);
    expect(out![0].cardTxnClientUuid).toBe(paid.clientUuid);
  });

  it('an approval whose sale was not saved is taken for the same amount without a question', async () => {
    const { loop, host } = bed();
    const first = await charge(loop, [cardRow('5000')]);
    const same = await charge(loop, [cardRow('5000')]);
    expect(host.requests).toHaveLength(1);
    expect(same![0].cardTxnClientUuid).toBe(first![0].cardTxnClientUuid);
  });

  describe('a cart paid again at another amount while a charge of it was paid and taken by no sale', () => {
    /** The cart's charge of 5000 approved (R1) and its sale not stored; the rows of the next submission are then charged. */
    async function againWith(rows: SalePayment[]) {
      const b = bed();
      const [first] = (await charge(b.loop, [cardRow('5000')]))!;
      const run = b.loop.chargeCardReaders(rows, TAB_KEY);
      return { ...b, first, run };
    }

    it('asks first, naming the charge; used as a card row, only the rest is charged', async () => {
      const { loop, host, store, first, run } = await againWith([cardRow('12000', 'p2')]);
      await until(() =>
        expect(loop.cardState()).toEqual({ phase: 'spare', amount: '5000', deviceName: 'ملت', message: spareUseText('7000'), usable: true }),
      );
      expect(host.requests).toHaveLength(1);
      loop.decideSpare('use');
      const charging = await run;
      expect(host.requests.map((r) => r.request.amount)).toEqual([5000, 7000]);
      expect(rowsOf(charging)).toEqual([
        { noe: 'pos', mablagh: '5000', posDeviceId: 'p1', codeRahgiri: 'R1', raveshPardakhtId: null, terminalId: 'T1', traceNumber: 'S1', cardTxnClientUuid: first.cardTxnClientUuid },
        expect.objectContaining({ noe: 'pos', mablagh: '7000', posDeviceId: 'p2', codeRahgiri: 'R2' }),
      ]);
      expect(loop.cardState()).toBeNull();
      expect((await store.allCardTxn()).map((t) => [t.amount, t.status])).toEqual([['7000', 'approved'], ['5000', 'approved']]);
    });

    it('charged anew, the whole amount is charged and the earlier charge stays paid and unused', async () => {
      const { loop, host, store, first, run } = await againWith([cardRow('5000', 'p2'), cardRow('7000')]);
      await until(() => expect(loop.cardState()?.phase).toBe('spare'));
      loop.decideSpare('anew');
      const rows = rowsOf(await run)!;
      expect(host.requests.map((r) => r.request.amount)).toEqual([5000, 5000, 7000]);
      expect(rows.map((r) => r.cardTxnClientUuid)).not.toContain(first.cardTxnClientUuid);
      const earlier = await store.getCardTxnByClientUuid(first.cardTxnClientUuid!);
      expect([earlier!.status, earlier!.saleClientUuid]).toEqual(['approved', null]);
    });

    it('cancelled, nothing is charged and no sale is stored', async () => {
      const { loop, host, run } = await againWith([cardRow('12000')]);
      await until(() => expect(loop.cardState()?.phase).toBe('spare'));
      loop.decideSpare('cancel');
      expect(await run).toEqual({ ok: false, alert: null });
      expect([host.requests.length, loop.cardState()]).toEqual([1, null]);
    });

    it('paid in cash, the charge used as a row takes its amount off the cash, which the change gives back', async () => {
      const cash = { noe: 'naghd' as const, mablagh: '12000', posDeviceId: null, codeRahgiri: null, raveshPardakhtId: 'm1' };
      const { loop, host, first, run } = await againWith([cash]);
      await until(() => expect(loop.cardState()).toMatchObject({ phase: 'spare', usable: true, message: spareUseText('7000') }));
      loop.decideSpare('use');
      const charging = await run;
      expect(host.requests).toHaveLength(1);
      expect(charging).toEqual({
        ok: true,
        rows: [expect.objectContaining({ mablagh: '5000', cardTxnClientUuid: first.cardTxnClientUuid }), { ...cash, mablagh: '7000' }],
        cashOff: '5000',
      });
    });

    it('a charge above what the sale still takes is not offered as a row', async () => {
      const { loop, host, run } = await againWith([cardRow('3000'), cardRow('2000', 'p3', { codeRahgiri: '77' })]);
      await until(() => expect(loop.cardState()).toMatchObject({ phase: 'spare', message: SPARE_TOO_LARGE, usable: false }));
      loop.decideSpare('use');
      expect(loop.cardState()?.phase).toBe('spare');
      loop.decideSpare('anew');
      expect(rowsOf(await run)!.map((r) => r.mablagh)).toEqual(['3000', '2000']);
      expect(host.requests.map((r) => r.request.amount)).toEqual([5000, 3000]);
    });
  });

  it('paid by the operator with a typed reference: resolved, and the row carries that reference', async () => {
    const { loop, host, store } = bed();
    host.answers.push({ outcome: 'approved', referenceNumber: '' });
    const run = loop.chargeCardReaders([cardRow('5000')], TAB_KEY);
    await decideWhenAsked(loop, 'paid', ' 889900 ');
    const out = rowsOf(await run);
    expect(host.requests).toHaveLength(1);
    const [txn] = await store.allCardTxn();
    expect([txn.status, txn.referenceNumber]).toEqual(['resolvedPaid', '889900']);
    expect(out![0]).toMatchObject({ codeRahgiri: '889900', cardTxnClientUuid: txn.clientUuid });
  });

  it('paid for an open charge of another amount stops the sale with the mismatch alert', async () => {
    const { loop, host } = bed();
    host.answers.push({ outcome: 'uncertain' });
    const first = loop.chargeCardReaders([cardRow('5000')], TAB_KEY);
    await decideWhenAsked(loop, 'later');
    await first;

    const second = loop.chargeCardReaders([cardRow('6000')], TAB_KEY);
    await until(() => expect(loop.cardState()).toMatchObject({ phase: 'uncertain', amount: '5000' }));
    loop.decideCard('paid');
    expect(alertOf(await second)).toBe(PAID_ELSEWHERE);
    expect(host.requests).toHaveLength(1);
  });

  it('a cart restored after a restart of the program meets its interrupted charge instead of a new one', async () => {
    const { loop, host, restart } = bed();
    host.answers.push(new Promise(() => {}));
    void loop.chargeCardReaders([cardRow('5000')], TAB_KEY);
    await until(() => expect(host.requests).toHaveLength(1));

    host.restarted();
    await restart();
    const again = bed().loop;
    const run = again.chargeCardReaders([cardRow('5000')], TAB_KEY);
    await until(() => expect(again.cardState()).toMatchObject({ phase: 'uncertain', message: CLOSED_DURING_CHARGE }));
    again.decideCard('later');
    expect(rowsOf(await run)).toBeNull();
    expect(host.requests).toHaveLength(1);
  });

  it('each cart has its own reference; editing, a table and a tab are told apart', async () => {
    const { loop, store } = bed();
    const keys: string[] = [];
    for (const parts of [
      { editClientUuid: 'S1', mizName: 'میز ۲', activeTabId: 't' },
      { editClientUuid: null, mizName: 'میز ۲', activeTabId: 't' },
      { editClientUuid: null, mizName: null, activeTabId: 't' },
      { editClientUuid: null, mizName: null, activeTabId: null },
    ]) {
      keys.push(cardOrderKey(parts));
      await charge(loop, [cardRow('5000')], keys.at(-1));
    }
    expect(keys).toEqual(['edit:S1', 'miz:میز ۲', 'tab:t', 'tab:main']);
    const refs = (await store.getMeta()).cardOrderRefs!;
    expect(new Set(keys.map((k) => refs[k])).size).toBe(4);
  });

  it.each([
    // The terminal's approval after the "not paid" verdict is kept: the charge is paid and unused.
    ['the review list decides it while the terminal is asked', false, [['approved', 'R1']]],
    ['the review list decides it while the operator looks at it', true, [['resolvedNotPaid', null]]],
  ])('a charge stops with the decided alert when %s', async (_name, askOperator, stored) => {
    const { loop, host, cards, store } = bed();
    let answer!: (reply: Record<string, unknown>) => void;
    host.answers.push(askOperator ? { outcome: 'uncertain' } : (new Promise((resolve) => (answer = resolve)) as never));
    const run = loop.chargeCardReaders([cardRow('5000')], TAB_KEY);
    await until(() => expect(cards.openCount()).toBe(1));
    if (askOperator) await until(() => expect(loop.cardState()?.phase).toBe('uncertain'));
    await cards.resolve(cards.openTxns()[0], false);
    if (askOperator) loop.decideCard('paid');
    else answer({ outcome: 'approved', referenceNumber: 'R1' });
    expect(await run).toEqual({ ok: false, alert: DECIDED_ELSEWHERE });
    expect(loop.cardState()).toBeNull();
    expect((await store.allCardTxn()).map((t) => [t.status, t.referenceNumber])).toEqual(stored);
  });

  it('an error while charging shows the failed phase with its text instead of the waiting one', async () => {
    const { loop, store, host } = bed();
    vi.spyOn(store, 'saveCardTxn').mockRejectedValueOnce(new Error('QuotaExceededError'));
    await expect(loop.chargeCardReaders([cardRow('5000')], TAB_KEY)).rejects.toThrow('QuotaExceededError');
    expect(host.requests).toHaveLength(0);
    expect(loop.cardState()).toMatchObject({ phase: 'failed', message: 'QuotaExceededError', afterError: true });

    loop.decideCard('paid');
    expect(loop.cardState()?.phase).toBe('failed');
    expect(loop.closeCardState()).toBe(true);
    expect(loop.cardState()).toBeNull();
  });

  describe('a terminal answer the page could not write down', () => {
    const FULL = new DOMException('The quota has been exceeded.', 'QuotaExceededError');

    /** The first writes of an answer onto its attempt fail, as a full disk fails them. */
    function failAnswerWrite(store: ReturnType<typeof bed>['store'], times = 1) {
      const spy = vi.spyOn(store, 'updateCardTxnWhile');
      for (let i = 0; i < times; i++) spy.mockRejectedValueOnce(FULL);
    }

    it('an approval is shown paid and not yet stored; the next submission writes it and sells with it, with no second charge', async () => {
      const { loop, store, host } = bed();
      failAnswerWrite(store);
      await expect(loop.chargeCardReaders([cardRow('5000')], TAB_KEY)).rejects.toThrow('The quota has been exceeded.');
      expect(loop.cardState()).toEqual({
        phase: 'paid',
        amount: '5000',
        deviceName: 'ملت',
        message: unstoredApprovalText(errorText(FULL)),
        reference: 'R1',
      });
      const [pending] = await store.allCardTxn();
      expect(pending.status).toBe('pending');
      // The host keeps it too, until the page has written it.
      expect(host.forgotten).toEqual([]);
      expect(loop.closeCardState()).toBe(true);

      const rows = await charge(loop, [cardRow('5000')]);
      expect(host.requests).toHaveLength(1);
      expect(rows![0]).toMatchObject({ codeRahgiri: 'R1', cardTxnClientUuid: pending.clientUuid });
      expect((await store.allCardTxn()).map((t) => t.status)).toEqual(['approved']);
      expect(host.forgotten).toEqual([bridgeOrderId(pending.clientUuid)]);
    });

    it('written again only once the store takes it: until then every submission says paid, charges nothing and asks nothing', async () => {
      const { loop, store, host } = bed();
      failAnswerWrite(store, 2);
      await expect(loop.chargeCardReaders([cardRow('5000')], TAB_KEY)).rejects.toThrow();
      await expect(loop.chargeCardReaders([cardRow('5000')], TAB_KEY)).rejects.toThrow();
      expect(loop.cardState()?.phase).toBe('paid');
      expect((await store.allCardTxn()).map((t) => t.status)).toEqual(['pending']);
      loop.closeCardState();
      expect(rowsOf(await loop.chargeCardReaders([cardRow('5000')], TAB_KEY))).not.toBeNull();
      expect(host.requests).toHaveLength(1);
    });

    it('another cart\'s approval that still cannot be written is shown paid under that cart\'s name, and this cart is charged nothing', async () => {
      const { loop, store, host } = bed();
      const table = cardOrderKey({ editClientUuid: null, mizName: '۴', activeTabId: null });
      failAnswerWrite(store, 2);
      await expect(loop.chargeCardReaders([cardRow('5000')], table)).rejects.toThrow();
      expect(loop.cardState()).not.toHaveProperty('cartName');
      loop.closeCardState();
      // The table's cart is kept with its order, as the sale page keeps it once the charge failed.
      const at = '2026-03-01T10:00:00.000Z';
      await store.saveTableOrder({ mizName: '۴', cart: { ...EMPTY, mizName: '۴' }, status: 'open', sentQty: {}, createdAt: at, updatedAt: at });
      await expect(loop.chargeCardReaders([cardRow('5000')], TAB_KEY)).rejects.toThrow();
      expect(loop.cardState()).toMatchObject({ phase: 'paid', amount: '5000', reference: 'R1', cartName: 'میز ۴' });
      expect(host.requests).toHaveLength(1);
    });

    it.each([
      ['emptied', null, () => TestBed.inject(CardOrderRefs).drop(TABLE_KEY)],
      ['held', 'فاکتور معلق «مشتری عمومی — ۱ قلم»', () =>
        bed().store.holdCart({ clientUuid: 'h1', label: 'مشتری عمومی — 1 قلم', cart: EMPTY, createdAt: '2026-03-01T10:00:00.000Z' }, TABLE_KEY)],
    ])("another cart's approval that cannot be written, its cart %s since: never shown as the next cart's payment", async (_name, cartName, meanwhile) => {
      const { loop, store, host } = bed();
      failAnswerWrite(store, 2);
      await expect(loop.chargeCardReaders([cardRow('5000')], TABLE_KEY)).rejects.toThrow();
      loop.closeCardState();
      await meanwhile();
      await expect(loop.chargeCardReaders([cardRow('5000')], TAB_KEY)).rejects.toThrow();
      expect(loop.cardState()).toMatchObject({ phase: 'paid', amount: '5000', reference: 'R1', cartName });
      if (cartName === null) expect(loop.cardState()!.message).toBe(unstoredApprovalText(errorText(FULL), false));
      expect(host.requests).toHaveLength(1);
    });

    it.each([
      ['without a reference', { outcome: 'approved', terminalId: 'T1' }, NO_REFERENCE],
      ['of another amount', { outcome: 'approved', referenceNumber: 'R5', terminalId: 'T1', paidAmount: '4000' }, 'مبلغ تأییدشدهٔ کارتخوان (۴۰۰۰) با مبلغ درخواستی (۵۰۰۰) یکی نیست؛ بررسی کنید.'],
    ])('an approval %s that cannot be written is in doubt, never a failed payment; written, the operator is asked', async (_name, reply, doubt) => {
      const { loop, store, host } = bed();
      failAnswerWrite(store);
      host.answers.push(reply);
      await expect(loop.chargeCardReaders([cardRow('5000')], TAB_KEY)).rejects.toThrow();
      expect(loop.cardState()).toEqual({
        phase: 'failed',
        amount: '5000',
        deviceName: 'ملت',
        message: unstoredDoubtText(doubt, errorText(FULL)),
        afterError: true,
        inDoubt: true,
      });
      loop.closeCardState();
      const run = loop.chargeCardReaders([cardRow('5000')], TAB_KEY);
      await until(() => expect(loop.cardState()).toMatchObject({ phase: 'uncertain', message: doubt }));
      loop.decideCard('later');
      expect(alertOf(await run)).toBe(LEFT_FOR_LATER);
      expect(host.requests).toHaveLength(1);
    });

    it('the page keeps its own copy of an approval it could not write: with a host that has let it go, the next submission still sells on it', async () => {
      const { loop, store, host } = bed();
      failAnswerWrite(store);
      await expect(loop.chargeCardReaders([cardRow('5000')], TAB_KEY)).rejects.toThrow();
      loop.closeCardState();
      host.restarted();
      const rows = await charge(loop, [cardRow('5000')]);
      expect(rows![0]).toMatchObject({ codeRahgiri: 'R1' });
      expect(host.requests).toHaveLength(1);
      expect((await store.allCardTxn()).map((t) => [t.status, t.referenceNumber])).toEqual([['approved', 'R1']]);
    });

    it('an approval written again for a cart now of another amount is put to the operator before anything is charged', async () => {
      const { loop, store, host } = bed();
      failAnswerWrite(store);
      await expect(loop.chargeCardReaders([cardRow('5000')], TAB_KEY)).rejects.toThrow();
      loop.closeCardState();
      const run = loop.chargeCardReaders([cardRow('8000')], TAB_KEY);
      await until(() => expect(loop.cardState()).toMatchObject({ phase: 'spare', amount: '5000' }));
      loop.decideSpare('cancel');
      expect(rowsOf(await run)).toBeNull();
      expect(host.requests).toHaveLength(1);
    });

    it('a decline is a failed charge; written at the next submission, which charges anew', async () => {
      const { loop, store, host } = bed();
      failAnswerWrite(store);
      host.answers.push({ outcome: 'declined', message: 'کارت نامعتبر' });
      await expect(loop.chargeCardReaders([cardRow('5000')], TAB_KEY)).rejects.toThrow();
      expect(loop.cardState()).toMatchObject({ phase: 'failed', afterError: true });
      loop.closeCardState();
      expect(rowsOf(await loop.chargeCardReaders([cardRow('5000')], TAB_KEY))).not.toBeNull();
      expect(host.requests).toHaveLength(2);
      expect((await store.allCardTxn()).map((t) => t.status)).toEqual(['approved', 'declined']);
    });

    it('a page that starts again takes the answer from the host, which still keeps it', async () => {
      const bedNow = bed();
      failAnswerWrite(bedNow.store);
      await expect(bedNow.loop.chargeCardReaders([cardRow('5000')], TAB_KEY)).rejects.toThrow();
      await bedNow.restart();
      const { loop, store, host } = bed();
      await until(() => expect(loop.cardState()?.phase).toBe('paid'));
      expect((await store.allCardTxn()).map((t) => [t.status, t.referenceNumber])).toEqual([['approved', 'R1']]);
      expect(host.requests).toHaveLength(1);
    });
  });

  it('a declined charge stays in the failed phase until closed; the waiting phase cannot be closed', async () => {
    const { loop, host } = bed();
    let answer!: (reply: { outcome: string; message?: string }) => void;
    host.answers.push(new Promise((resolve) => (answer = resolve)));
    const run = loop.chargeCardReaders([cardRow('5000', 'p2')], TAB_KEY);
    await until(() => expect(loop.cardState()).toEqual({ phase: 'waiting', amount: '5000', deviceName: 'شبیهساز', message: null }));
    expect(loop.closeCardState()).toBe(false);
    expect(loop.cardState()?.phase).toBe('waiting');
    answer({ outcome: 'declined', message: 'کارت نامعتبر' });
    expect(await run).toEqual({ ok: false, alert: null });
    expect(loop.cardState()).toMatchObject({ phase: 'failed', message: 'کارت نامعتبر' });
    expect([loop.closeCardState(), loop.cardState()]).toEqual([true, null]);
  });

  it.each([
    ['connected terminals are named', true, ['p1', 'p2'],
      'کارتخوان «ملت»، «شبیهساز» به برنامه وصل است: مبلغ ردیف کارت هنگام «ثبت و پرداخت» خودکار به کارتخوان میرود. فروش ابتدا روی دستگاه ذخیره و سپس همگام میشود.'],
    ['none connected in the desktop shell', true, [],
      'کارتخوان به برنامه وصل نیست (تنظیمات ← اتصال کارتخوان)؛ پرداخت کارت را پس از تأیید دستگاه ثبت کنید. فروش ابتدا روی دستگاه ذخیره و سپس همگام میشود.'],
    ['no card readers here', false, ['p1'],
      'پرداخت کارت را پس از تأیید کارتخوان ثبت کنید. فروش ابتدا روی دستگاه ذخیره و سپس همگام میشود.'],
  ])('terminal hint: %s', async (_name, supported, connected, text) => {
    const { host, restart } = bed();
    host.supported = supported;
    await restart();
    const { cards, loop } = bed();
    for (const id of ['p1', 'p2']) if (!connected.includes(id)) await cards.saveConfig(id, null);
    expect(loop.terminalStatusText()).toBe(text);
  });

  describe('a charge the host still ran when the page started again', () => {
    /**
     * F12 on the cart, then the page ends while the terminal waits; the host keeps running the
     * sale. The answer it gives then reaches only the host, for the page that started again.
     */
    async function reloadWhileAsked(): Promise<(reply: Record<string, unknown>) => void> {
      const { loop, host, store, restart } = bed();
      host.answers.push(new Promise(() => {}));
      void loop.chargeCardReaders([cardRow('5000')], TAB_KEY);
      await until(() => expect(host.requests).toHaveLength(1));
      const [pending] = await store.allCardTxn();
      await restart();
      return (reply) => host.ends(pending.clientUuid, reply);
    }

    it('shows it waiting, then approved; the next submission of the cart uses it without a second charge', async () => {
      const answer = await reloadWhileAsked();
      const { loop, host, store } = bed();
      await until(() => expect(loop.cardState()).toMatchObject({ phase: 'waiting', amount: '5000', deviceName: 'ملت' }));
      answer({ outcome: 'approved', referenceNumber: 'R9', terminalId: 'T1', traceNumber: 'S9' });
      await until(() => expect(loop.cardState()).toMatchObject({ phase: 'paid', amount: '5000', deviceName: 'ملت', reference: 'R9' }));
      expect(loop.closeCardState()).toBe(true);

      const rows = await charge(loop, [cardRow('5000')]);
      expect(rows![0]).toMatchObject({ codeRahgiri: 'R9', traceNumber: 'S9' });
      expect(host.requests).toHaveLength(1);
      expect((await store.allCardTxn()).map((t) => t.status)).toEqual(['approved']);
    });

    it('an approval the host kept while no page was there shows as paid once the sale page opens', async () => {
      const { host, store, restart } = bed();
      host.answers.push(new Promise(() => {}));
      void bed().loop.chargeCardReaders([cardRow('5000')], TAB_KEY);
      await until(() => expect(host.requests).toHaveLength(1));
      const [pending] = await store.allCardTxn();
      host.ends(pending.clientUuid, { outcome: 'approved', referenceNumber: 'R9' });
      await restart();
      expect((await bed().store.allCardTxn())[0].status).toBe('approved');
      await until(() => expect(bed().loop.cardState()).toMatchObject({ phase: 'paid', amount: '5000', reference: 'R9' }));
    });

    it.each<[string, Record<string, unknown>, CardDecision | null, Record<string, unknown> | null]>([
      ['a decline shows as failed', { outcome: 'declined', message: 'رد شد' }, null, { phase: 'failed', message: 'رد شد' }],
      ['a doubtful answer asks, and "paid" shows it paid', { outcome: 'uncertain', message: 'قطع شد' }, 'paid', { phase: 'paid', reference: '4455' }],
      ['a doubtful answer asks, and "not paid" closes', { outcome: 'uncertain', message: 'قطع شد' }, 'notPaid', null],
      ['a doubtful answer asks, and "later" leaves it open', { outcome: 'uncertain', message: 'قطع شد' }, 'later', null],
    ])('%s', async (_name, reply, decision, shown) => {
      const answer = await reloadWhileAsked();
      const { loop, cards } = bed();
      await until(() => expect(loop.cardState()?.phase).toBe('waiting'));
      answer(reply);
      if (decision) await decideWhenAsked(loop, decision, '4455');
      if (shown) await until(() => expect(loop.cardState()).toMatchObject(shown));
      else await until(() => expect(loop.cardState()).toBeNull());
      expect(cards.openCount()).toBe(decision === 'later' ? 1 : 0);
    });

    it('a test charge of the settings approved after the page started again is not offered for a sale', async () => {
      const { host, store, restart } = bed();
      host.answers.push(new Promise(() => {}));
      void bed().cards.charge('p2', '10000', 'test:0190f1c2-a3b4-7c5d-86e7-f8a9b0c1d2e3');
      await until(() => expect(host.requests).toHaveLength(1));
      const [pending] = await store.allCardTxn();
      await restart();
      const { loop } = bed();
      await until(() => expect(loop.cardState()?.phase).toBe('waiting'));
      host.ends(pending.clientUuid, { outcome: 'approved', referenceNumber: 'R9' });
      await until(() => expect(loop.cardState()).toBeNull());
      expect((await bed().cards.unusedPaid()).map((t) => t.referenceNumber)).toEqual(['R9']);
    });

    it('an approval after the review list said "not paid" shows as paid, naming the cart it waits for', async () => {
      const answer = await reloadWhileAsked();
      const { loop, cards, store } = bed();
      const tab: CartTab = { id: 'tab-1', label: 'فاکتور ۲', cart: EMPTY, editingSaleId: null, updatedAt: '2026-12-16T09:00:00.000Z' };
      await store.setMeta({ cartTabs: [tab], activeCartTabId: 'tab-1' });
      await until(() => expect(loop.cardState()?.phase).toBe('waiting'));
      await until(() => expect(cards.openTxns()).toHaveLength(1));
      expect(await cards.resolve(cards.openTxns()[0], false)).toBe(true);
      answer({ outcome: 'approved', referenceNumber: 'R9', terminalId: 'T1', traceNumber: 'S9' });
      await until(() => expect(loop.cardState()).toMatchObject({ phase: 'paid', amount: '5000', reference: 'R9', cartName: 'فاکتور ۲' }));
    });

    it('a verdict the review list gave while the operator was asked is not overwritten, and says so', async () => {
      const answer = await reloadWhileAsked();
      const { loop, cards } = bed();
      await until(() => expect(loop.cardState()?.phase).toBe('waiting'));
      answer({ outcome: 'uncertain', message: 'قطع شد' });
      await until(() => expect(loop.cardState()?.phase).toBe('uncertain'));
      await until(() => expect(cards.openTxns()).toHaveLength(1));
      expect(await cards.resolve(cards.openTxns()[0], false)).toBe(true);
      loop.decideCard('paid');
      await until(() => expect(loop.cardState()).toMatchObject({ phase: 'failed', message: DECIDED_ELSEWHERE }));
    });

    it('a charge the review list closed meanwhile is not offered as paid', async () => {
      const answer = await reloadWhileAsked();
      const { cards, store } = bed();
      answer({ outcome: 'approved', referenceNumber: 'R9' });
      await until(() => expect(cards.openCount()).toBe(0));
      const [txn] = await store.allCardTxn();
      await cards.markUsed([txn.clientUuid], 'dismissed');
      const checked = vi.spyOn(cards, 'stillPaidUnused');
      // The sale page opens only now; it asks the store once whether the charge still waits for
      // its cart, and it no longer does.
      const { loop } = bed();
      await until(() => expect(checked).toHaveBeenCalledOnce());
      expect(await checked.mock.results[0]!.value).toBe(false);
      expect(loop.cardState()).toBeNull();
    });
  });
});
