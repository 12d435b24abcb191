import type { ShiftHazineNoeView, ShiftReportView } from '../print';
import { parseMoney } from '../text';
import type { Hazine, HazineNoe, JabejaeiVajh, Money, Sale, Shift } from '../store';

/** Receipts and payments of one money-document method. */
export interface ShiftHazineNoe {
  noe: HazineNoe | string;
  tedadDaryaft: number;
  daryaft: Money;
  tedadPardakht: number;
  pardakht: Money;
}

/**
 * The figures of one shift. The device computes them from its own records; the server's report
 * carries the same names, though a server may write its counts and amounts either as numbers or
 * as text.
 */
export interface ShiftReport {
  tedadForosh: number;
  jameForosh: Money;
  tedadBargasht: number;
  jameBargasht: Money;
  tedadBatel: number;
  tedadMovaghat: number;
  naghdForosh: Money;
  naghdBargasht: Money;
  hazineDaryaft: Money;
  hazinePardakht: Money;
  tedadVorood: number;
  jameVorood: Money;
  tedadKhorooj: number;
  jameKhorooj: Money;
  mojodiAvalie: Money;
  /** The cash the drawer should hold. */
  mablaghSystem: Money;
  /** The counted cash; null while nothing was counted. */
  mablaghShomaresh: Money | null;
  /** Counted minus expected: below 0 a shortage. Null while nothing was counted. */
  kasriEzafe: Money | null;
  shomaresh: Record<string, number>;
  shomareshKor: boolean;
  hazineNoe: ShiftHazineNoe[];
}

/** The money-document methods, in the order every report lists them. */
export const HAZINE_NOE_ORDER: readonly HazineNoe[] = ['naghd', 'pos', 'havale', 'chek'];

/** A shift's own documents; others passed along are left out. */
export interface ShiftDocuments {
  sales: readonly Sale[];
  hazine: readonly Hazine[];
  movements: readonly JabejaeiVajh[];
}

type Stamped = { shiftClientUuid: string | null; syncStatus: string };

const ofShift =
  (shift: Shift) =>
  (record: Stamped): boolean =>
    record.shiftClientUuid === shift.clientUuid && record.syncStatus !== 'dropped';

const sumOf = <T>(records: readonly T[], amount: (record: T) => string): bigint =>
  records.reduce((total, record) => total + parseMoney(amount(record)), 0n);

const cashOf = (sale: Sale): bigint =>
  sumOf((sale.pardakhtList ?? []).filter((p) => p.noe === 'naghd'), (p) => p.mablagh);

/** A provisional sale of the shift, as its report counts it. */
export const isProvisional = (sale: Sale): boolean => sale.vaziat === 'movaghat' && sale.syncStatus !== 'dropped';

/** The banknotes of a count in rials; counts are whole numbers of notes. */
function noteTotal(counts: Record<string, number>): bigint {
  let total = 0n;
  for (const [denomination, count] of Object.entries(counts)) {
    total += parseMoney(denomination) * BigInt(Math.trunc(Number(count) || 0));
  }
  return total;
}

/** The cash counted at the close: the stored total, else for a closed shift its note count. */
function countedCash(shift: Shift): bigint | null {
  if (shift.mablaghShomaresh != null) return parseMoney(shift.mablaghShomaresh);
  if (shift.closedAt != null) return noteTotal(shift.shomaresh ?? {});
  return null;
}

/**
 * The shift's figures from its local records, in exact whole rials. A sale without a state is
 * final; a voided or provisional sale only counts as such; a record whose outbox row was dropped
 * counts nowhere; only cash payments and cash money documents move the drawer.
 */
export function localShiftReport(shift: Shift, documents: ShiftDocuments): ShiftReport {
  const mine = ofShift(shift);
  const sales = documents.sales.filter(mine);
  const counted = sales.filter((s) => s.vaziat !== 'batel' && s.vaziat !== 'movaghat');
  const forosh = counted.filter((s) => s.noe === 'forosh');
  const bargasht = counted.filter((s) => s.noe === 'bargasht');
  const hazine = documents.hazine.filter(mine);
  const movements = documents.movements.filter(mine);
  const vorood = movements.filter((m) => m.noe === 'vorood');
  const khorooj = movements.filter((m) => m.noe === 'khorooj');

  const ofType = (type: Hazine['type'], noe: string) => hazine.filter((h) => h.type === type && h.noe === noe);
  const mablagh = (record: { mablagh: Money }) => record.mablagh;

  const mojodiAvalie = parseMoney(shift.mojodiAvalie);
  const naghdForosh = forosh.reduce((t, s) => t + cashOf(s), 0n);
  const naghdBargasht = bargasht.reduce((t, s) => t + cashOf(s), 0n);
  const hazineDaryaft = sumOf(ofType('daryaft', 'naghd'), mablagh);
  const hazinePardakht = sumOf(ofType('pardakht', 'naghd'), mablagh);
  const jameVorood = sumOf(vorood, mablagh);
  const jameKhorooj = sumOf(khorooj, mablagh);
  const mablaghSystem =
    mojodiAvalie + naghdForosh - naghdBargasht + jameVorood - jameKhorooj + hazineDaryaft - hazinePardakht;
  const cash = countedCash(shift);

  return {
    tedadForosh: forosh.length,
    jameForosh: sumOf(forosh, (s) => s.mablaghKol).toString(),
    tedadBargasht: bargasht.length,
    jameBargasht: sumOf(bargasht, (s) => s.mablaghKol).toString(),
    tedadBatel: sales.filter((s) => s.vaziat === 'batel').length,
    // A closed shift's provisional sales may have been settled into a later shift or deleted since;
    // the count it closed with stands. A shift closed before the count was kept counts them now.
    tedadMovaghat: shift.closedAt != null && typeof shift.movaghatAtClose === 'number' ? shift.movaghatAtClose : sales.filter(isProvisional).length,
    naghdForosh: naghdForosh.toString(),
    naghdBargasht: naghdBargasht.toString(),
    hazineDaryaft: hazineDaryaft.toString(),
    hazinePardakht: hazinePardakht.toString(),
    tedadVorood: vorood.length,
    jameVorood: jameVorood.toString(),
    tedadKhorooj: khorooj.length,
    jameKhorooj: jameKhorooj.toString(),
    mojodiAvalie: shift.mojodiAvalie,
    mablaghSystem: mablaghSystem.toString(),
    // The counted cash of a closed shift stored without its total is its note count, so the
    // counted line agrees with the difference printed below it.
    mablaghShomaresh: cash === null ? null : (shift.mablaghShomaresh ?? cash.toString()),
    kasriEzafe: cash === null ? null : (cash - mablaghSystem).toString(),
    shomaresh: { ...(shift.shomaresh ?? {}) },
    shomareshKor: shift.shomareshKor === true,
    hazineNoe: HAZINE_NOE_ORDER.map((noe) => {
      const daryaft = ofType('daryaft', noe);
      const pardakht = ofType('pardakht', noe);
      return {
        noe,
        tedadDaryaft: daryaft.length,
        daryaft: sumOf(daryaft, mablagh).toString(),
        tedadPardakht: pardakht.length,
        pardakht: sumOf(pardakht, mablagh).toString(),
      };
    }),
  };
}

/** The store's reads of one shift's documents, through their shift indexes. */
export interface ShiftDocumentReads {
  salesOfShift(shiftClientUuid: string): Promise<Sale[]>;
  hazineOfShift(shiftClientUuid: string): Promise<Hazine[]>;
  jabejaeiOfShift(shiftClientUuid: string): Promise<JabejaeiVajh[]>;
}

/** The shift's figures from its own records in the store. */
export async function readShiftReport(store: ShiftDocumentReads, shift: Shift): Promise<ShiftReport> {
  const [sales, hazine, movements] = await Promise.all([
    store.salesOfShift(shift.clientUuid),
    store.hazineOfShift(shift.clientUuid),
    store.jabejaeiOfShift(shift.clientUuid),
  ]);
  return localShiftReport(shift, { sales, hazine, movements });
}

/** The names printed at the head of a shift report; the empty text for any that is missing. */
export interface ReportNames {
  companyName: string;
  dastgahName: string;
  karbarName: string;
}

/** The figures the printed report takes from the server when it has the server's report. */
const SERVER_FIGURES = [
  'tedadForosh',
  'jameForosh',
  'tedadBargasht',
  'jameBargasht',
  'tedadBatel',
  'tedadMovaghat',
  'naghdForosh',
  'naghdBargasht',
  'hazineDaryaft',
  'hazinePardakht',
  'jameVorood',
  'jameKhorooj',
  'mojodiAvalie',
  'mablaghSystem',
  'mablaghShomaresh',
  'kasriEzafe',
  'shomareshKor',
] as const satisfies readonly (keyof ShiftReport)[];

/**
 * What `shiftReportView` reads of a server's report, to be kept with a report built from it, so
 * that the report built again without the server is the same.
 */
export function serverFiguresOf(server: ShiftReport): Record<string, unknown> {
  const kept: Record<string, unknown> = {};
  for (const key of [...SERVER_FIGURES, 'hazineNoe'] as const) if (server[key] !== undefined) kept[key] = server[key];
  return kept;
}

/** An amount of the server's report, written as a number or as text; null when it is none. */
function serverAmount(value: unknown): bigint | null {
  if (typeof value === 'number') return Number.isFinite(value) ? BigInt(Math.trunc(value)) : null;
  if (typeof value !== 'string' || value.trim() === '') return null;
  try {
    return parseMoney(value);
  } catch {
    return null;
  }
}

/**
 * The view an X ("x") or Z ("z") report prints from, all its figures from one source: the
 * server's when it has them, else the local ones. A server that has not yet received the close
 * has no count, and its expected cash beside the local count would print a difference that is
 * neither's, so such a report is the whole local one; so is a server report whose cash figures
 * cannot be read, and one without the methods' rows, whose totals beside the local rows would
 * print a cash receipt the server never counted. The difference printed is always the printed
 * count minus the printed expected cash.
 */
export function shiftReportView(
  shift: Shift,
  local: ShiftReport,
  server: ShiftReport | null,
  noe: 'x' | 'z',
  names: ReportNames,
): ShiftReportView {
  const head = { noe, companyName: names.companyName, dastgahName: names.dastgahName, karbarName: names.karbarName };
  const times = { openedAt: shift.openedAt, closedAt: shift.closedAt };
  const localView: ShiftReportView = { ...head, source: 'local', ...times, ...local };
  if (!server) return localView;

  const countedHere = shift.closedAt != null || local.mablaghShomaresh != null;
  const serverCounted = server.mablaghShomaresh != null;
  if (countedHere && !serverCounted) return localView;
  const expected = serverAmount(server.mablaghSystem);
  const counted = serverCounted ? serverAmount(server.mablaghShomaresh) : null;
  if (expected === null || (serverCounted && counted === null)) return localView;
  const hazineNoe: ShiftHazineNoeView[] | null =
    Array.isArray(server.hazineNoe) && server.hazineNoe.length > 0 ? server.hazineNoe : null;
  if (hazineNoe === null) return localView;

  const figures: Record<string, unknown> = {};
  for (const key of SERVER_FIGURES) figures[key] = server[key];
  figures['kasriEzafe'] = counted === null ? null : (counted - expected).toString();
  return { ...head, source: 'server', ...times, ...(figures as Pick<ShiftReportView, (typeof SERVER_FIGURES)[number]>), hazineNoe };
}
