import { TestBed } from '@angular/core/testing';

import { IdleLockHold } from '../../access';
import { makeCardTxn } from '../../store/testing/fixtures';
import {
  CLOSED_DURING_CHARGE,
  INVALID_CARD_AMOUNT,
  NOT_CONNECTED,
  NOT_PAID,
  type ChargeResult,
} from './card-reader.service';
import { CONNECTION_LOST, NO_REFERENCE, REFERENCE_REUSED } from './card-reply';
import { LAN_CONFIG, useCardBed, until } from './testing/card-bed';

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

  it('a charge still pending when the page ended is uncertain after the next start', async () => {
    const { store, host, cards, restart } = bed();
    host.answers.push(new Promise(() => {}));
    void cards.charge('p1', '5000', 'cart-1');
    await until(() => expect(host.requests).toHaveLength(1));
    await store.saveCardTxn(makeCardTxn({ status: 'approved', orderRef: 'done' }));

    await restart();
    const after = await bed().store.allCardTxn();
    expect(after.map((t) => [t.orderRef, t.status, t.message])).toEqual([
      ['done', 'approved', null],
      ['cart-1', 'uncertain', CLOSED_DURING_CHARGE],
    ]);
    expect(bed().cards.openTxns().map((t) => t.orderRef)).toEqual(['cart-1']);
  });

  it('a reply for an attempt decided meanwhile changes nothing, and the charge says it was decided', async () => {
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
    expect([stored.status, stored.referenceNumber, stored.traceNumber]).toEqual(['resolvedPaid', '778899', null]);
    expect(result).toEqual({ kind: 'decided', txn: stored });
    expect(await cards.resolve(stored, false)).toBe(false);
    expect((await store.allCardTxn())[0].status).toBe('resolvedPaid');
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
