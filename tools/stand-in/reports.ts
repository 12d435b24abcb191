// The server's figures built from what a device pushed: its day, a shift's report, best sellers.
import { JsonObject } from './change-log';
import { qtyScaled, qtyText, rials, sum } from './money';
import { saleAmount } from './push';
import { DeviceState, PushedDoc } from './shop-state';

function payments(doc: PushedDoc, noe: string | null): bigint {
  const rows = Array.isArray(doc.payload['pardakhtList']) ? (doc.payload['pardakhtList'] as JsonObject[]) : [];
  return sum(rows.filter((p) => noe === null || p['noe'] === noe).map((p) => rials(p['mablagh'])));
}

const isMovaghat = (d: PushedDoc) => d.payload['vaziat'] === 'movaghat';
const isReturn = (d: PushedDoc) => d.payload['noe'] === 'bargasht';

function dayFigures(sales: PushedDoc[]) {
  const counted = sales.filter((d) => !d.batel && !isMovaghat(d));
  const sign = (d: PushedDoc) => (isReturn(d) ? -1n : 1n);
  const byMethod = (noe: string) => sum(counted.map((d) => sign(d) * payments(d, noe))).toString();
  return {
    tedadForosh: counted.filter((d) => !isReturn(d)).length,
    jameForosh: sum(counted.filter((d) => !isReturn(d)).map(saleAmountOf)).toString(),
    jameBargasht: sum(counted.filter(isReturn).map(saleAmountOf)).toString(),
    jameNaghd: byMethod('naghd'),
    jamePos: byMethod('pos'),
    jameNasie: byMethod('nasie'),
    jameEnteghal: byMethod('enteghal'),
    tedadMovaghat: sales.filter((d) => !d.batel && isMovaghat(d)).length,
    tedadBatel: sales.filter((d) => d.batel).length,
  };
}

function saleAmountOf(doc: PushedDoc): bigint {
  return saleAmount(doc.payload);
}

function openShifts(device: DeviceState): number {
  return [...device.docsOf('shift').values()].filter((s) => !s.payload['closedAt']).length;
}

/** The answer of "ruz": the open day's figures, or `ruz` null when no day is open. */
export function ruzAnswer(device: DeviceState): JsonObject {
  const day = device.day;
  const sales = day ? [...device.docsOf('faktor').values()].filter((d) => d.ruzId === day.id) : [];
  return {
    ruz: day ? { id: day.id, tarikh: day.openedAt } : null,
    ...dayFigures(sales),
    tedadShiftBaz: openShifts(device),
  };
}

export type CloseOutcome = { ok: true; answer: JsonObject } | { ok: false; message: string };

/** "ruz/bastan": closes the open day unless provisional sales or open shifts remain. */
export function closeDay(device: DeviceState, nowIso: string): CloseOutcome {
  const day = device.day;
  if (!day) return { ok: false, message: 'روز بازی برای بستن وجود ندارد.' };
  const figures = ruzAnswer(device);
  if (Number(figures['tedadMovaghat']) > 0) return { ok: false, message: 'فاکتور موقتِ تسویه‌نشده هست؛ روز بسته نشد.' };
  if (Number(figures['tedadShiftBaz']) > 0) return { ok: false, message: 'شیفت باز هست؛ روز بسته نشد.' };
  day.closedAt = nowIso;
  device.closedDays.push(day);
  device.day = null;
  return {
    ok: true,
    answer: {
      vaziat: 'baste',
      tedadForosh: figures['tedadForosh'],
      jameForosh: figures['jameForosh'],
      jameBargasht: figures['jameBargasht'],
      jameNaghd: figures['jameNaghd'],
      jamePos: figures['jamePos'],
      jameNasie: figures['jameNasie'],
    },
  };
}

const HAZINE_METHODS = ['naghd', 'pos', 'havale', 'chek'];

/** The server's report of one shift, with the field names of the register's own shift report. */
export function shiftReport(device: DeviceState, shift: PushedDoc): JsonObject {
  const of = (kind: string) => [...device.docsOf(kind).values()].filter((d) => d.payload['shiftClientUuid'] === shift.clientUuid);
  const sales = of('faktor');
  const counted = sales.filter((d) => !d.batel && !isMovaghat(d));
  const forosh = counted.filter((d) => !isReturn(d));
  const bargasht = counted.filter(isReturn);
  const hazine = of('hazine');
  const moves = of('jabejaei');
  const hz = (type: string, noe: string) => hazine.filter((h) => h.payload['type'] === type && h.payload['noe'] === noe);
  const amount = (docs: PushedDoc[]) => sum(docs.map((d) => rials(d.payload['mablagh'])));
  const vorood = moves.filter((m) => m.payload['noe'] === 'vorood');
  const khorooj = moves.filter((m) => m.payload['noe'] === 'khorooj');
  const s = shift.payload;
  const mojodiAvalie = rials(s['mojodiAvalie']);
  const naghdForosh = sum(forosh.map((d) => payments(d, 'naghd')));
  const naghdBargasht = sum(bargasht.map((d) => payments(d, 'naghd')));
  const system =
    mojodiAvalie + naghdForosh - naghdBargasht + amount(vorood) - amount(khorooj) +
    amount(hz('daryaft', 'naghd')) - amount(hz('pardakht', 'naghd'));
  const countedCash = s['mablaghShomaresh'] === null || s['mablaghShomaresh'] === undefined ? null : rials(s['mablaghShomaresh']);
  return {
    tedadForosh: forosh.length,
    jameForosh: sum(forosh.map(saleAmountOf)).toString(),
    tedadBargasht: bargasht.length,
    jameBargasht: sum(bargasht.map(saleAmountOf)).toString(),
    tedadBatel: sales.filter((d) => d.batel).length,
    tedadMovaghat: sales.filter((d) => !d.batel && isMovaghat(d)).length,
    naghdForosh: naghdForosh.toString(),
    naghdBargasht: naghdBargasht.toString(),
    hazineDaryaft: amount(hz('daryaft', 'naghd')).toString(),
    hazinePardakht: amount(hz('pardakht', 'naghd')).toString(),
    tedadVorood: vorood.length,
    jameVorood: amount(vorood).toString(),
    tedadKhorooj: khorooj.length,
    jameKhorooj: amount(khorooj).toString(),
    mojodiAvalie: mojodiAvalie.toString(),
    mablaghSystem: system.toString(),
    mablaghShomaresh: countedCash === null ? null : countedCash.toString(),
    kasriEzafe: countedCash === null ? null : (countedCash - system).toString(),
    shomaresh: s['shomaresh'] ?? {},
    shomareshKor: Boolean(s['shomareshKor']),
    hazineNoe: HAZINE_METHODS.map((noe) => ({
      noe,
      tedadDaryaft: hz('daryaft', noe).length,
      daryaft: amount(hz('daryaft', noe)).toString(),
      tedadPardakht: hz('pardakht', noe).length,
      pardakht: amount(hz('pardakht', noe)).toString(),
    })),
  };
}

/** Best sellers of the device over the last `days` days: earlier history plus pushed sales. */
export function bestSellers(device: DeviceState, days: number, limit: number, nowMs: number): JsonObject[] {
  const since = new Date(nowMs - days * 86_400_000).toISOString();
  const totals = new Map<string, bigint>();
  for (const [kalaId, qty] of Object.entries(device.bestSellerHistory)) totals.set(kalaId, qtyScaled(qty));
  for (const sale of device.docsOf('faktor').values()) {
    if (sale.batel || isReturn(sale) || String(sale.payload['tarikh'] ?? '') < since) continue;
    for (const line of (sale.payload['kalaList'] as JsonObject[]) ?? []) {
      const id = String(line['kalaId']);
      totals.set(id, (totals.get(id) ?? 0n) + qtyScaled(line['teadad']));
    }
  }
  return [...totals.entries()]
    .sort((a, b) => (a[1] === b[1] ? (a[0] < b[0] ? -1 : 1) : a[1] > b[1] ? -1 : 1))
    .slice(0, limit)
    .map(([kalaId, q]) => ({ kalaId, teadad: qtyText(q) }));
}
