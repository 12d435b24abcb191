import { TestBed } from '@angular/core/testing';

import { IdleLockHold } from '../../access';
import type { CardTxn } from '../../store';
import { makeCardTxn } from '../../store/testing/fixtures';
import {
  CLOSED_DURING_CHARGE,
  HOST_LOOKS,
  INVALID_CARD_AMOUNT,
  NOT_CONNECTED,
  NOT_PAID,
  type ChargeResult,
} from './card-reader.service';
import { CONNECTION_LOST, LATE_APPROVAL, NO_REFERENCE, REFERENCE_REUSED, bridgeOrderId, lateRefusal } from './card-reply';
import { FakeCardHost, HOST_BUSY, type FakeAnswer, LAN_CONFIG, LostCall, useCardBed, until } from './testing/card-bed';

describe('CardReaderService', () => {
  const bed = useCardBed();

  function summary(result: ChargeResult) {
    return result.kind === 'failed'
      ? { kind: result.kind, message: result.message }
      : { kind: result.kind, status: result.txn.status, message: result.txn.message };
  }

  const mismatch = (paid: string, asked: string) =>
    `مبلغ تأییدشدهٔ کارتخوان (${paid}) با مبلغ درخواستی (${asked}) یکی نیست؛ بررسی کنید.`;

  it.each([
    ['an approval whose reference is only blanks stays open', '1000000', { outcome: 'approved', referenceNumber: '   ', terminalId: 'T1' },
      { kind: 'uncertain', status: 'uncertain', message: NO_REFERENCE }],
    ['an approval with a reference is paid', '1000000', { outcome: 'approved', referenceNumber: '77', terminalId: 'T1' },
      { kind: 'paid', status: 'approved', message: null }],
    ['an approval without a reference stays open', '1000000', { outcome: 'approved', referenceNumber: '' },
      { kind: 'uncertain', status: 'uncertain', message: NO_REFERENCE }],
    ['a paid amount with separators is the same amount', '1000000', { outcome: 'approved', referenceNumber: '77', paidAmount: '1,000,000' },
      { kind: 'paid', status: 'approved', message: null }],
    ['a paid amount with a leading zero is the same amount', '1000000', { outcome: 'approved', referenceNumber: '77', paidAmount: '01,000,000' },
      { kind: 'paid', status: 'approved', message: null }],
    ['members sent as numbers read as their text', '1000000',
      { outcome: 'approved', referenceNumber: 77, paidAmount: 1000000, terminalId: 5, traceNumber: { x: 1 } },
      { kind: 'paid', status: 'approved', message: null }],
    ['another paid amount names both numbers', '1000000', { outcome: 'approved', referenceNumber: '77', paidAmount: '999000' },
      { kind: 'uncertain', status: 'uncertain', message: mismatch('۹۹۹۰۰۰', '۱۰۰۰۰۰۰') }],
    ['another paid amount in Persian digits is still another amount', '1000000',
      { outcome: 'approved', referenceNumber: '77', paidAmount: '۹۹۹٬۰۰۰' },
      { kind: 'uncertain', status: 'uncertain', message: mismatch('۹۹۹۰۰۰', '۱۰۰۰۰۰۰') }],
    ['a reference already given by the same terminal stays open', '5000', { outcome: 'approved', referenceNumber: 'OLD', terminalId: 'T9' },
      { kind: 'uncertain', status: 'uncertain', message: REFERENCE_REUSED }],
    ['a decline without a message', '5000', { outcome: 'declined' }, { kind: 'failed', message: NOT_PAID }],
    ['not sent keeps the bridge message', '5000', { outcome: 'notSent', message: 'کارتخوان مشغول است' },
      { kind: 'failed', message: 'کارتخوان مشغول است' }],
    ['an unknown outcome may have charged', '5000', { outcome: 'maybe', message: 'x' }, { kind: 'uncertain', status: 'uncertain', message: 'x' }],
    ['a rejected call may have charged', '5000', new Error('bridge gone'),
      { kind: 'uncertain', status: 'uncertain', message: CONNECTION_LOST + 'bridge gone' }],
  ])('%s', async (_name, amount, answer, expected) => {
    const { store, host, cards } = bed();
    await store.saveCardTxn(makeCardTxn({ orderRef: 'other', referenceNumber: 'OLD', terminalId: 'T9', status: 'used' }));
    host.answers.push(answer as never);
    const result = await cards.charge('p1', amount, 'cart-1');
    expect(summary(result)).toEqual(expected);
    const [stored] = await store.recentCardTxn(1);
    expect(stored.status).toBe(result.kind === 'failed' ? (answer as { outcome: string }).outcome : (expected as { status: string }).status);
    expect(cards.openCount()).toBe(result.kind === 'uncertain' ? 1 : 0);
  });

  it('stores the attempt as pending before the terminal is asked, then sends the settings and the request', async () => {
    const { store, host, cards } = bed();
    await cards.saveConfig('p1', { ...LAN_CONFIG, port: null, timeoutSec: 32.2, serialPort: ' ' });
    const seen: string[] = [];
    host.onRequest = async () => {
      seen.push(...(await store.allCardTxn()).map((t) => `${t.status}:${t.karbarId}`));
      seen.push(`open:${cards.openCount()}`);
    };
    const result = await cards.charge('p1', '25000', 'cart-1');
    expect(seen).toEqual(['pending:k1', 'open:1']);
    const [txn] = await store.allCardTxn();
    expect(result).toEqual({ kind: 'paid', txn });
    expect(host.requests).toEqual([
      {
        settings: {
          provider: 7, kind: 'lan', ip: '192.168.1.50', port: 0, serialPort: null, comNumber: 0,
          timeoutMs: 32200, simulatorScenario: null,
        },
        request: { amount: 25000, orderId: txn.clientUuid.replace(/-/g, '').slice(0, 20), description: 'صندوق ۱' },
      },
    ]);
    expect(host.requests[0].request.orderId).toMatch(/^[0-9a-f]{20}$/);
    expect(txn).toMatchObject({ orderRef: 'cart-1', posDeviceId: 'p1', amount: '25000', referenceNumber: 'R1', terminalId: 'T1' });

    await cards.charge('p2', '1000', 'cart-2');
    expect(host.requests[1].settings).toMatchObject({ provider: 6, ip: '127.0.0.1', port: 18500, simulatorScenario: 'SuccessfulPayment', timeoutMs: 120000 });
  });

  it.each([
    ['a terminal without settings', 'p3', '1000', NOT_CONNECTED],
    ['an amount of zero', 'p1', '0', INVALID_CARD_AMOUNT],
    ['zeros only', 'p1', '00', INVALID_CARD_AMOUNT],
    ['a leading zero', 'p1', '0100', INVALID_CARD_AMOUNT],
    ['a non-digit', 'p1', '12a', INVALID_CARD_AMOUNT],
    ['separators', 'p1', '1,000', INVALID_CARD_AMOUNT],
    ['16 digits', 'p1', '1234567890123456', INVALID_CARD_AMOUNT],
    ['400 digits', 'p1', '9'.repeat(400), INVALID_CARD_AMOUNT],
  ])('refuses %s before anything is stored or sent', async (_name, device, amount, message) => {
    const { store, host, cards } = bed();
    expect(await cards.charge(device, amount, 'cart-1')).toEqual({ kind: 'failed', message });
    expect(await store.allCardTxn()).toEqual([]);
    expect(host.requests).toEqual([]);
  });

  it('outside the desktop shell no terminal is connected, whatever is stored', async () => {
    const { host, restart } = bed();
    host.supported = false;
    await restart();
    expect(bed().cards.isConnected('p1')).toBe(false);
    expect(await bed().cards.charge('p1', '1000', 'c')).toEqual({ kind: 'failed', message: NOT_CONNECTED });
  });

  it('a charge still pending when the program ended is uncertain after the next start', async () => {
    const { store, host, cards, restart } = bed();
    host.answers.push(new Promise(() => {}));
    void cards.charge('p1', '5000', 'cart-1');
    await until(() => expect(host.requests).toHaveLength(1));
    await store.saveCardTxn(makeCardTxn({ status: 'approved', orderRef: 'done' }));

    host.restarted();
    await restart();
    const after = await bed().store.allCardTxn();
    expect(after.map((t) => [t.orderRef, t.status, t.message])).toEqual([
      ['done', 'approved', null],
      ['cart-1', 'uncertain', CLOSED_DURING_CHARGE],
    ]);
    expect(bed().cards.openTxns().map((t) => t.orderRef)).toEqual(['cart-1']);
  });

  it("an approval for an attempt decided paid meanwhile keeps the verdict and the operator's reference, and fills in the terminal's figures", async () => {
    const { store, host, cards } = bed();
    let answer!: (reply: Record<string, unknown>) => void;
    host.answers.push(new Promise((resolve) => (answer = resolve)) as never);
    const charging = cards.charge('p1', '5000', 'cart-1');
    await until(() => expect(cards.openCount()).toBe(1));
    const [pending] = cards.openTxns();
    expect(await cards.resolve(pending, true, '778899')).toBe(true);
    answer({ outcome: 'approved', referenceNumber: 'R1', terminalId: 'T1', traceNumber: 'S1' });
    const result = await charging;
    const [stored] = await store.allCardTxn();
    expect([stored.status, stored.referenceNumber, stored.terminalId, stored.traceNumber]).toEqual(['resolvedPaid', '778899', 'T1', 'S1']);
    expect(result).toEqual({ kind: 'decided', txn: stored });
    expect(await cards.resolve(stored, false)).toBe(false);
    expect((await store.allCardTxn())[0].status).toBe('resolvedPaid');
  });

  it("an approval the page could not write down counts as paid among the cart's charges, with its reference", async () => {
    const { cards, store } = bed();
    vi.spyOn(store, 'updateCardTxnWhile').mockRejectedValueOnce(new DOMException('The quota has been exceeded.', 'QuotaExceededError'));
    await expect(cards.charge('p1', '5000', 'cart-1')).rejects.toThrow();
    const [carried] = await cards.carried({ orderRef: 'cart-1', ids: new Set() });
    expect([carried.txn.status, carried.paid, carried.reference]).toEqual(['pending', true, 'R1']);
    expect(await cards.unsettledTotal({ orderRef: 'cart-1', ids: new Set() })).toEqual({ amount: '5000', open: false });
  });

  it('holds the idle lock off while the terminal is asked, and only then', async () => {
    const { host, cards } = bed();
    const hold = TestBed.inject(IdleLockHold);
    const seen: boolean[] = [];
    host.onRequest = () => void seen.push(hold.held());
    await cards.charge('p1', '5000', 'cart-1');
    host.answers.push(new Error('bridge gone'));
    await cards.charge('p1', '6000', 'cart-2');
    expect([...seen, hold.held()]).toEqual([true, true, false]);
  });

  it('saveConfig stores a copy and removes the entry for provider 0 or null', async () => {
    const { store, cards } = bed();
    const config = { ...LAN_CONFIG, provider: 5 };
    await cards.saveConfig('p3', config);
    config.port = 1;
    await cards.saveConfig('p1', { ...LAN_CONFIG, provider: 0 });
    await cards.saveConfig('p2', null);
    expect(Object.keys(cards.configs())).toEqual(['p3']);
    expect((await store.getMeta()).cardReaders).toEqual({ p3: { ...LAN_CONFIG, provider: 5 } });
  });

  it('resolve and markUsed settle attempts; an empty list and an attempt without id change nothing', async () => {
    const { store, cards } = bed();
    const a = makeCardTxn({ status: 'uncertain', referenceNumber: 'old' });
    const b = makeCardTxn({ status: 'uncertain', referenceNumber: 'keep' });
    a.id = await store.saveCardTxn(a);
    b.id = await store.saveCardTxn(b);
    await cards.refreshOpen();
    expect(cards.openCount()).toBe(2);

    await cards.resolve(a, true, '  4455 ');
    await cards.resolve(b, false, '999');
    await cards.resolve(makeCardTxn(), true);
    await cards.markUsed([], 'sale-x');
    expect(cards.openCount()).toBe(0);
    let [second, first] = await store.allCardTxn();
    expect([first.status, first.referenceNumber, second.status, second.referenceNumber]).toEqual([
      'resolvedPaid', '4455', 'resolvedNotPaid', 'keep',
    ]);

    await cards.markUsed([a.clientUuid, 'unknown'], 'sale-x');
    [, first] = await store.allCardTxn();
    expect([first.status, first.saleClientUuid]).toEqual(['used', 'sale-x']);
  });
});

describe('CardReaderService after the page started again', () => {
  const bed = useCardBed();
  const APPROVAL = { outcome: 'approved', referenceNumber: 'R7', terminalId: 'T1', traceNumber: 'S7', paidAmount: '5000' };
  /** The cart's lines, as its attempts kept them: a kept approval pays for them. */
  const LINES = [{ clientUuid: 'line-1', teadad: '1', mablaghVahed: '5000', takhfif: '0' }];

  /** An attempt stored as the page left it: pending, or as an operator decided it. */
  async function attempt(fields: Partial<CardTxn> = {}): Promise<CardTxn> {
    const txn = makeCardTxn({ orderRef: 'cart-1', amount: '5000', status: 'pending', cartLines: LINES, ...fields });
    txn.id = await bed().store.saveCardTxn(txn);
    return txn;
  }

  const stored = async (txn: CardTxn) => (await bed().store.getCardTxnByClientUuid(txn.clientUuid))!;

  it.each<[string, (host: FakeCardHost, txn: CardTxn) => void, Partial<CardTxn>]>([
    ['the host kept an approval: it is taken as if it had come in time', (host, txn) => host.ends(txn.clientUuid, APPROVAL),
      { status: 'approved', referenceNumber: 'R7', terminalId: 'T1', traceNumber: 'S7', message: null }],
    ['the host kept a decline', (host, txn) => host.ends(txn.clientUuid, { outcome: 'declined', message: 'رد شد' }),
      { status: 'declined', message: 'رد شد' }],
    ['the host kept an approval without a reference: in doubt, as in time', (host, txn) => host.ends(txn.clientUuid, { outcome: 'approved' }),
      { status: 'uncertain', message: NO_REFERENCE }],
    ['the host knows nothing of it', () => {}, { status: 'uncertain', message: CLOSED_DURING_CHARGE }],
    ['the host runs another sale', (host) => host.runs('0190f1c2-a3b4-7c5d-86e7-f8a9b0c1d2e3'), { status: 'uncertain', message: CLOSED_DURING_CHARGE }],
    ['the host cannot be asked', (host) => (host.stateError = new Error('Command card_reader_sale_state not found')),
      { status: 'uncertain', message: CLOSED_DURING_CHARGE }],
  ])('a pending attempt when %s', async (_name, hostKnows, expected) => {
    const txn = await attempt();
    hostKnows(bed().host, txn);
    await bed().restart();
    expect(await stored(txn)).toMatchObject(expected);
    // A stored answer is let go of; nothing is charged again.
    const kept = bed().host.state.answers.length;
    expect(kept).toBe(0);
    expect(bed().host.requests).toEqual([]);
  });

  it('a kept approval is used by the next charge of its cart, terminal and amount without a second request', async () => {
    const txn = await attempt();
    bed().host.ends(txn.clientUuid, APPROVAL);
    await bed().restart();
    const { cards, host } = bed();
    const result = await cards.charge('p1', '5000', 'cart-1', new Set(), LINES);
    expect(result).toMatchObject({ kind: 'paid', txn: { clientUuid: txn.clientUuid, referenceNumber: 'R7' } });
    expect(host.requests).toEqual([]);
    expect(host.forgotten).toEqual([bridgeOrderId(txn.clientUuid)]);
  });

  it('a sale the host still runs is followed: open and unasked until it ends, then its answer is stored', async () => {
    const txn = await attempt();
    bed().host.runs(txn.clientUuid);
    await bed().restart();
    const { cards, host, store } = bed();
    const followed = cards.takeFollowedCharge();
    expect(followed?.txn.clientUuid).toBe(txn.clientUuid);
    expect(cards.takeFollowedCharge()).toBeNull();
    expect((await stored(txn)).status).toBe('pending');
    expect(cards.openCount()).toBe(1);

    // A charge of the same cart meanwhile waits for the sale instead of asking about it or charging.
    const charging = cards.charge('p1', '5000', 'cart-1', new Set(), LINES);
    host.ends(txn.clientUuid, APPROVAL);
    expect(await followed!.outcome).toMatchObject({ kind: 'paid', txn: { referenceNumber: 'R7' } });
    expect(await charging).toMatchObject({ kind: 'paid', txn: { clientUuid: txn.clientUuid } });
    expect(host.requests).toEqual([]);
    expect((await store.allCardTxn()).map((t) => t.status)).toEqual(['approved']);
    expect(cards.openCount()).toBe(0);
    await until(() => expect(host.forgotten).toEqual([bridgeOrderId(txn.clientUuid)]));
  });

  it.each([
    ['answers again after a few failed looks: the answer is stored', HOST_LOOKS - 1, { kind: 'paid', txn: { status: 'approved', referenceNumber: 'R7' } }],
    ['cannot be asked look after look: in doubt, though it may have kept an answer since', HOST_LOOKS, { kind: 'uncertain', txn: { status: 'uncertain' } }],
  ])('a followed sale whose host %s', async (_name, failures, expected) => {
    const txn = await attempt();
    bed().host.runs(txn.clientUuid);
    await bed().restart();
    const { cards, host } = bed();
    const followed = cards.takeFollowedCharge()!;
    // The looks at the host fail `failures` times; the sale ends meanwhile, with its answer kept.
    let looks = 0;
    const read = host.saleState.bind(host);
    host.saleState = (forget) => {
      if (forget || ++looks > failures) return read(forget);
      if (looks === failures) host.ends(txn.clientUuid, APPROVAL);
      return Promise.reject(new Error('the host is busy'));
    };
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(await followed.outcome).toMatchObject(expected);
  });

  it('a followed sale that ends without an answer the host still holds is in doubt', async () => {
    const txn = await attempt();
    bed().host.runs(txn.clientUuid);
    await bed().restart();
    const followed = bed().cards.takeFollowedCharge()!;
    bed().host.state = { outcome: 'idle', orderId: null, answers: [] };
    expect(await followed.outcome).toMatchObject({ kind: 'uncertain', txn: { status: 'uncertain', message: CLOSED_DURING_CHARGE } });
  });

  it.each([
    ['kept by the host when the page started', 'kept'],
    ['given while the page followed the sale', 'followed'],
  ])('a "not paid" verdict before a late approval %s leaves the approval paid and unused with its reference', async (_name, when) => {
    if (when === 'kept') {
      const txn = await attempt({ status: 'resolvedNotPaid', message: 'اپراتور تأیید کرد که مبلغی کسر نشده است.' });
      bed().host.ends(txn.clientUuid, APPROVAL);
      await bed().restart();
      expect(await stored(txn)).toMatchObject({ status: 'approved', referenceNumber: 'R7', message: LATE_APPROVAL, lateOutcome: 'approved' });
    } else {
      const txn = await attempt();
      bed().host.runs(txn.clientUuid);
      await bed().restart();
      const { cards, host } = bed();
      const followed = cards.takeFollowedCharge()!;
      expect(await cards.resolve(cards.openTxns()[0], false)).toBe(true);
      const changes = cards.changes();
      host.ends(txn.clientUuid, APPROVAL);
      expect(await followed.outcome).toMatchObject({ kind: 'decided', txn: { status: 'approved', referenceNumber: 'R7' } });
      expect(cards.changes()).toBeGreaterThan(changes);
    }
    const [paid] = await bed().cards.unusedPaid();
    expect(paid).toMatchObject({ status: 'approved', referenceNumber: 'R7', message: LATE_APPROVAL, saleClientUuid: null });
  });

  const DECLINE = { outcome: 'declined', message: 'رد شد' };
  it.each<[string, Partial<CardTxn>, Record<string, unknown>, Partial<CardTxn>]>([
    ['a late approval that fails its checks puts the attempt in doubt again',
      { status: 'resolvedNotPaid' }, { ...APPROVAL, paidAmount: '9000' },
      { status: 'uncertain', referenceNumber: 'R7', lateOutcome: 'approved' }],
    // Marked paid by hand and taken by no sale yet: neither reused as paid nor let go of.
    ['a decline after a "paid" verdict puts the attempt in doubt again, with the terminal\'s message',
      { status: 'resolvedPaid', referenceNumber: 'TYPED' }, DECLINE,
      { status: 'uncertain', message: lateRefusal('رد شد'), referenceNumber: 'TYPED', lateOutcome: 'declined', lateMessage: 'رد شد' }],
    ['a "not sent" after a "paid" verdict, without a message',
      { status: 'resolvedPaid' }, { outcome: 'notSent' },
      { status: 'uncertain', message: lateRefusal(null), lateOutcome: 'notSent', lateMessage: null }],
    ['a decline after a sale took the attempt keeps the sale and carries the decline',
      { status: 'used', saleClientUuid: 'sale-1', referenceNumber: 'TYPED' }, DECLINE,
      { status: 'used', saleClientUuid: 'sale-1', referenceNumber: 'TYPED', message: 'x', lateOutcome: 'declined', lateMessage: 'رد شد' }],
    ['a decline after a "not paid" verdict agrees with it',
      { status: 'resolvedNotPaid' }, DECLINE,
      { status: 'resolvedNotPaid', message: 'x', referenceNumber: null, lateOutcome: 'declined', lateMessage: 'رد شد' }],
    ['a terminal in doubt itself leaves a "paid" verdict',
      { status: 'resolvedPaid' }, { outcome: 'uncertain', message: 'قطع شد' },
      { status: 'resolvedPaid', message: 'x', lateOutcome: 'uncertain', lateMessage: 'قطع شد' }],
    ['an approval after a sale took the attempt fills in the figures the operator left empty',
      { status: 'used', saleClientUuid: 'sale-1', referenceNumber: 'TYPED' }, APPROVAL,
      { status: 'used', saleClientUuid: 'sale-1', referenceNumber: 'TYPED', traceNumber: 'S7', lateOutcome: 'approved' }],
  ])('%s; read again before it was let go of, it changes nothing more', async (_name, decided, reply, expected) => {
    const txn = await attempt({ message: 'x', ...decided });
    const { host } = bed();
    host.ends(txn.clientUuid, reply);
    const read = host.saleState.bind(host);
    host.saleState = (forget) => (forget ? Promise.reject(new Error('page gone')) : read());
    await bed().restart();
    const first = await stored(txn);
    expect(first).toMatchObject(expected);
    await bed().restart();
    expect(await stored(txn)).toEqual(first);
  });

  it('a decline for an attempt the review list marked paid while the terminal was asked: in doubt, so its cart is not sold on it', async () => {
    const { host, cards } = bed();
    let answer!: (reply: Record<string, unknown>) => void;
    host.answers.push(new Promise((resolve) => (answer = resolve)) as never);
    const charging = cards.charge('p1', '5000', 'cart-1', new Set(), LINES);
    await until(() => expect(cards.openCount()).toBe(1));
    expect(await cards.resolve(cards.openTxns()[0], true, '778899')).toBe(true);
    answer(DECLINE);
    expect(await charging).toMatchObject({ kind: 'decided', txn: { status: 'uncertain', message: lateRefusal('رد شد'), referenceNumber: '778899' } });
    expect(cards.openCount()).toBe(1);
    expect(await cards.charge('p1', '5000', 'cart-1', new Set(), LINES)).toMatchObject({ kind: 'uncertain', txn: { status: 'uncertain' } });
    expect(host.requests).toHaveLength(1);
  });

  describe('an attempt this page called uncertain while the host still ran it', () => {
    /** The page started while the host ran the sale but could not ask it, so it called the attempt uncertain. */
    async function startedBlind(): Promise<CardTxn> {
      const txn = await attempt();
      const { host } = bed();
      host.runs(txn.clientUuid);
      host.stateError = new Error('Command card_reader_sale_state not found');
      await bed().restart();
      expect(await stored(txn)).toMatchObject({ status: 'uncertain', message: CLOSED_DURING_CHARGE });
      host.stateError = null;
      return txn;
    }

    it('the next charge of its cart takes the answer the host kept since, without a second charge', async () => {
      const txn = await startedBlind();
      const { host, cards } = bed();
      host.ends(txn.clientUuid, APPROVAL);
      expect(await cards.charge('p1', '5000', 'cart-1', new Set(), LINES)).toMatchObject({ kind: 'paid', txn: { clientUuid: txn.clientUuid, referenceNumber: 'R7' } });
      expect(host.requests).toEqual([]);
      await until(() => expect(host.forgotten).toEqual([bridgeOrderId(txn.clientUuid)]));
    });

    it('the next charge of its cart waits for the sale the host still runs, and takes its answer', async () => {
      const txn = await startedBlind();
      const { host, cards } = bed();
      const charging = cards.charge('p1', '5000', 'cart-1', new Set(), LINES);
      await until(() => expect(host.state.outcome).toBe('running'));
      host.ends(txn.clientUuid, APPROVAL);
      expect(await charging).toMatchObject({ kind: 'paid', txn: { clientUuid: txn.clientUuid, status: 'approved' } });
      expect(host.requests).toEqual([]);
    });

    it('a charge of another cart refused as busy makes the page follow the sale, and its answer is stored', async () => {
      const txn = await startedBlind();
      const { host, cards, store } = bed();
      expect(await cards.charge('p1', '7000', 'cart-2')).toEqual({ kind: 'failed', message: HOST_BUSY });
      host.ends(txn.clientUuid, { outcome: 'declined', message: 'رد شد' });
      await until(async () => {
        expect(await stored(txn)).toMatchObject({ status: 'declined', message: 'رد شد' });
        expect(cards.openCount()).toBe(0);
      });
      expect((await store.allCardTxn()).map((t) => [t.orderRef, t.status])).toEqual([['cart-2', 'notSent'], ['cart-1', 'declined']]);
    });

    it('a page that starts again while the host runs it follows it, uncertain as it is', async () => {
      const txn = await startedBlind();
      await bed().restart();
      const { cards, host } = bed();
      const followed = cards.takeFollowedCharge();
      expect(followed?.txn.clientUuid).toBe(txn.clientUuid);
      host.ends(txn.clientUuid, APPROVAL);
      expect(await followed!.outcome).toMatchObject({ kind: 'paid', txn: { status: 'approved', referenceNumber: 'R7' } });
      expect(await stored(txn)).toMatchObject({ status: 'approved', referenceNumber: 'R7', message: null });
    });
  });

  // A charge of this page that ended in an error before the terminal's answer was stored (a store
  // that failed, a page whose memory of it went) leaves its attempt pending, with nobody on it.
  it.each<[string, (host: FakeCardHost, txn: CardTxn) => void, Record<string, unknown>]>([
    ['the host kept an approval: the charge takes it, unasked', (host, txn) => host.ends(txn.clientUuid, APPROVAL),
      { kind: 'paid', txn: { status: 'approved', referenceNumber: 'R7' } }],
    ['the host still runs it: the charge waits for its answer', (host, txn) => {
      host.runs(txn.clientUuid);
      setTimeout(() => host.ends(txn.clientUuid, APPROVAL), 50);
    }, { kind: 'paid', txn: { status: 'approved', referenceNumber: 'R7' } }],
    ['the host knows nothing of it: in doubt, and stored so', () => {}, { kind: 'uncertain', txn: { status: 'uncertain', message: null } }],
  ])('a pending attempt a live page lost track of is asked of the host before it is called uncertain: %s', async (_name, hostKnows, expected) => {
    const { cards, host } = bed();
    const txn = await attempt();
    hostKnows(host, txn);
    expect(await cards.charge('p1', '5000', 'cart-1', new Set(), LINES)).toMatchObject(expected);
    expect(await stored(txn)).toMatchObject(expected['txn'] as Partial<CardTxn>);
    expect(host.requests).toEqual([]);
  });

  it.each<[string, () => FakeAnswer, Record<string, unknown>]>([
    ['the host kept its answer already', () => new LostCall(new Error('bridge gone'), APPROVAL), { kind: 'paid', txn: { status: 'approved', referenceNumber: 'R7' } }],
    ['the host still runs the sale', () => new LostCall(new Error('bridge gone'), Promise.resolve(APPROVAL)), { kind: 'paid', txn: { status: 'approved', referenceNumber: 'R7' } }],
    ['the host knows nothing of it', () => new Error('bridge gone'), { kind: 'uncertain', txn: { status: 'uncertain', message: CONNECTION_LOST + 'bridge gone' } }],
  ])('a call that failed while the bridge ran on asks the host first: %s', async (_name, lost, expected) => {
    const { cards, host } = bed();
    host.answers.push(lost());
    expect(await cards.charge('p1', '5000', 'cart-1', new Set(), LINES)).toMatchObject(expected);
    expect(host.requests).toHaveLength(1);
  });

  it('the answer of a charge that came in time is let go of by the host once stored', async () => {
    const { cards, host } = bed();
    const result = await cards.charge('p1', '5000', 'cart-1', new Set(), LINES);
    expect(result.kind).toBe('paid');
    await until(() => expect(host.forgotten).toEqual([bridgeOrderId((result as { txn: CardTxn }).txn.clientUuid)]));
    expect(host.state.answers).toEqual([]);
  });
});
