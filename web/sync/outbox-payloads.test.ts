import type { AuditEvent, Ghabz, Hazine, JabejaeiVajh } from '../store';
import { makeOutboxRow, makePishFaktor, makeSale, makeShift } from '../store/testing/fixtures';
import { chooseBatch } from './outbox-push';
import {
  isDue,
  normalizeMobile,
  pushBodyOf,
  retryDelayMs,
  toAuditPayload,
  toCustomerPayload,
  toEbtalPayload,
  toFaktorPayload,
  toGhabzPayload,
  toHazinePayload,
  toJabejaeiPayload,
  toPishFaktorPayload,
  toShiftPayload,
} from './outbox-payloads';

const T = '2026-02-01T10:00:00.000Z';

describe('payload builders', () => {
  it('a sale travels without totals, names or local ids, with its fields in order', () => {
    const sale = makeSale({
      id: 7,
      clientUuid: 's1',
      vaziat: 'batel',
      customerId: 'c9',
      customerClientUuid: 'cu9',
      kalaList: [{ clientUuid: 'l1', kalaId: 'k1', teadad: '2.000', mablaghVahed: '500', takhfif: '0', darsadeMaliat: '9', aslClientUuid: null }],
      pardakhtList: [
        { noe: 'naghd', mablagh: '600', posDeviceId: null, codeRahgiri: null, raveshPardakhtId: null, cardTxnClientUuid: 'x' },
        { noe: 'pos', mablagh: '400', posDeviceId: 'p1', codeRahgiri: '123', raveshPardakhtId: 'r1', terminalId: 't' },
      ],
      shomareGhabzDastgah: 'D1-12',
    });
    const payload = toFaktorPayload(sale);
    expect(Object.keys(payload)).toEqual([
      'clientUuid', 'shomareDastgah', 'tarikh', 'noe', 'vaziat', 'aslClientUuid', 'karbarId', 'customerId',
      'customerClientUuid', 'mizName', 'takhfif', 'tozihat', 'kalaList', 'pardakhtList', 'shiftClientUuid',
      'taeedKonandeKarbarId', 'shomareGhabzDastgah',
    ]);
    expect(payload['vaziat']).toBe('ghatei');
    expect(payload['taeedKonandeKarbarId']).toBeNull();
    expect(payload['kalaList']).toEqual([{ clientUuid: 'l1', kalaId: 'k1', teadad: '2.000', mablaghVahed: '500', takhfif: '0', aslClientUuid: null }]);
    expect(payload['pardakhtList']).toEqual([
      { noe: 'naghd', mablagh: '600', posDeviceId: null, codeRahgiri: '', raveshPardakhtId: null },
      { noe: 'pos', mablagh: '400', posDeviceId: 'p1', codeRahgiri: '123', raveshPardakhtId: 'r1' },
    ]);
    expect(toFaktorPayload({ ...sale, vaziat: 'movaghat', shomareGhabzDastgah: '' })).toMatchObject({ vaziat: 'movaghat' });
    expect('shomareGhabzDastgah' in toFaktorPayload({ ...sale, shomareGhabzDastgah: '' })).toBe(false);
  });

  it('a money document fills its missing optional fields with null or empty text', () => {
    const hazine: Hazine = {
      id: 3, clientUuid: 'h1', type: 'daryaft', customerId: 'c1', customerClientUuid: 'c1', karbarId: 'k1', noe: 'naghd',
      posDeviceId: null, mablagh: '1000', tarikh: T, tozihat: '', syncStatus: 'pending', serverMessage: null, serverId: null,
      createdAt: T, shiftClientUuid: null,
    };
    expect(toHazinePayload(hazine)).toEqual({
      clientUuid: 'h1', type: 'daryaft', customerId: 'c1', customerClientUuid: 'c1', karbarId: 'k1', noe: 'naghd',
      posDeviceId: null, mablagh: '1000', tarikh: T, tozihat: '', shiftClientUuid: null, hesabBankiId: null, kodPeygiri: '',
      bankId: null, shobeBank: '', shomareCheck: '', shomareSayadi: '', sarresidDate: null, pardakhtKonandeName: '',
    });
  });

  it('every other kind carries exactly its listed fields', () => {
    const shift = makeShift({ clientUuid: 'sh1', id: 2 });
    expect(toShiftPayload(shift)).toEqual({
      clientUuid: 'sh1', karbarId: 'k1', openedAt: shift.openedAt, mojodiAvalie: '0', closedAt: null, mablaghShomaresh: null,
      shomaresh: {}, shomareshKor: false,
    });
    const order = makePishFaktor({ clientUuid: 'p1', kalaList: [{ kalaId: 'k', teadad: '1', gheymat: '9', takhfif: '0' }] });
    expect(toPishFaktorPayload(order)).toEqual({
      clientUuid: 'p1', karbarId: 'k1', customerId: 'c1', customerClientUuid: 'c1', tarikh: order.tarikh, tozihat: '',
      kalaList: [{ kalaId: 'k', teadad: '1', gheymat: '9', takhfif: '0' }],
    });
    const voidEvent = { eventClientUuid: 'e1', faktorClientUuid: 's1', elat: 'x', karbarId: 'k1', taeedKonandeKarbarId: 'm1', tarikh: T };
    expect(toEbtalPayload(voidEvent)).toEqual({ clientUuid: 'e1', faktorClientUuid: 's1', elat: 'x', karbarId: 'k1', taeedKonandeKarbarId: 'm1', tarikh: T });
    const move: JabejaeiVajh = {
      id: 1, clientUuid: 'j1', shiftClientUuid: 'sh1', karbarId: 'k1', noe: 'vorood', mablagh: '5', elat: 'e', tarikh: T,
      syncStatus: 'pending', serverMessage: null, createdAt: T,
    };
    expect(toJabejaeiPayload(move)).toEqual({ clientUuid: 'j1', shiftClientUuid: 'sh1', karbarId: 'k1', noe: 'vorood', mablagh: '5', elat: 'e', tarikh: T });
    const slip: Ghabz = {
      id: 4, clientUuid: 'g1', karbarId: 'k1', anbarHavaleId: 'h', tarikhKhorj: T, tahvilGirandeName: 'n', tozihat: '',
      kalaList: [{ anbarHavaleKalaId: 'hl', teadad: '2.5' }], syncStatus: 'pending', serverMessage: null, serverId: null,
      createdAt: T, shomareDastgah: 'D1-3',
    };
    expect(toGhabzPayload(slip)).toEqual({
      clientUuid: 'g1', karbarId: 'k1', anbarHavaleId: 'h', tarikhKhorj: T, tahvilGirandeName: 'n', tozihat: '', shomareDastgah: 'D1-3',
      kalaList: [{ anbarHavaleKalaId: 'hl', teadad: '2.5' }],
    });
    expect(toCustomerPayload({ clientUuid: 'c', name: 'علی', mobile: '09121234567' })).toEqual({ clientUuid: 'c', name: 'علی', mobile: '09121234567' });
    const audit: AuditEvent = {
      id: 5, clientUuid: 'a1', karbarId: null, taeedKonandeKarbarId: null, action: 'login', entity: 'karbar', entityClientUuid: 'k1',
      before: null, after: { karbarId: 'k1' }, tarikh: T, syncStatus: 'pending', createdAt: T,
    };
    expect(toAuditPayload(audit)).toEqual({
      clientUuid: 'a1', karbarId: null, taeedKonandeKarbarId: null, action: 'login', entity: 'karbar', entityClientUuid: 'k1',
      before: {}, after: { karbarId: 'k1' }, tarikh: T,
    });
  });
});

describe('batches', () => {
  it('sorts by rank inside each array and sends all nine arrays', () => {
    const ret = makeOutboxRow('faktor', 'r', { id: 1, payload: { clientUuid: 'r', noe: 'bargasht' } });
    const closed = makeOutboxRow('shift', 'c', { id: 2, payload: { clientUuid: 'c', closedAt: T } });
    const sale = makeOutboxRow('faktor', 's', { id: 3, payload: { clientUuid: 's', noe: 'forosh' } });
    const open = makeOutboxRow('shift', 'o', { id: 4, payload: { clientUuid: 'o', closedAt: null } });
    const body = pushBodyOf(chooseBatch([ret, closed, sale, open], Date.parse(T)));
    expect(Object.keys(body)).toEqual(['shiftha', 'customers', 'pishFaktorha', 'faktors', 'ebtalha', 'hazineha', 'jabejaeiha', 'ghabzha', 'auditha']);
    expect(body.faktors).toEqual([sale.payload, ret.payload]);
    expect(body.shiftha).toEqual([open.payload, closed.payload]);
    expect(body.auditha).toEqual([]);
  });

  it('takes pending rows first and at most 50, rejected rows only when due', () => {
    const now = Date.parse(T);
    const error = makeOutboxRow('audit', 'e', { id: 1, status: 'error', attempts: 1, updatedAt: new Date(now - 5_000).toISOString() });
    const notDue = makeOutboxRow('audit', 'n', { id: 2, status: 'error', attempts: 2, updatedAt: new Date(now - 9_999).toISOString() });
    const sent = makeOutboxRow('audit', 's', { id: 3, status: 'sent' });
    const pending = Array.from({ length: 49 }, (_, i) => makeOutboxRow('audit', `p${i}`, { id: 10 + i }));
    expect(chooseBatch([error, notDue, sent, ...pending], now).map((r) => r.clientUuid)).toEqual([...pending.map((r) => r.clientUuid), 'e']);
    const more = [...pending, makeOutboxRow('audit', 'p49', { id: 99 })];
    expect(chooseBatch([error, ...more], now).map((r) => r.clientUuid)).not.toContain('e');
  });
});

describe('the due rule of a rejected row', () => {
  it.each([
    [0, 5_000], [1, 5_000], [2, 10_000], [3, 20_000], [4, 40_000], [5, 80_000], [6, 160_000], [7, 300_000], [40, 300_000],
  ])('%i attempts wait %i ms', (attempts, ms) => {
    expect(retryDelayMs(attempts)).toBe(ms);
  });

  it('3 attempts updated 19 s ago are not due, at 20 s they are; an unreadable time is due', () => {
    vi.useFakeTimers();
    try {
      vi.setSystemTime(Date.parse(T));
      const row = makeOutboxRow('faktor', 'x', { status: 'error', attempts: 3, updatedAt: T });
      vi.advanceTimersByTime(19_999);
      expect(isDue(row, Date.now())).toBe(false);
      vi.advanceTimersByTime(1);
      expect(isDue(row, Date.now())).toBe(true);
      expect(isDue({ attempts: undefined as unknown as number, updatedAt: 'بد' }, Date.now())).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('normalizeMobile', () => {
  it.each([
    ['+98 912 123 4567', '09121234567'],
    ['00989121234567', '09121234567'],
    ['989121234567', '09121234567'],
    ['9809121234567', '09121234567'],
    ['9121234567', '09121234567'],
    ['09121234567', '09121234567'],
    ['۰۹۱۲۱۲۳۴۵۶۷', '09121234567'],
    ['٠٩١٢١٢٣٤٥٦٧', '09121234567'],
    ['0912-123-4567', '09121234567'],
    ['98912123456', '98912123456'],
    ['02188776655', '02188776655'],
    ['abc', ''],
    ['', ''],
    [null, ''],
    [undefined, ''],
  ])('%s gives %s', (input, expected) => {
    expect(normalizeMobile(input)).toBe(expected);
  });
});
