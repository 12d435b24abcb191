/**
 * What the push sends for each kind of outbox row: the builders that copy a document into its
 * payload, the body array and the rank of every kind, and the canonical form of a mobile number.
 *
 * A builder copies the listed fields in order. A field the document does not have is left out;
 * a field marked "null" is sent as null and one marked "empty" as "" when missing or null.
 * No payload carries totals, names of items or local ids.
 */
import type {
  AuditEvent,
  Customer,
  Ghabz,
  Hazine,
  JabejaeiVajh,
  OutboxKind,
  OutboxRow,
  PishFaktor,
  Sale,
  Shift,
  VoidEvent,
} from '../store';
import type { PushBody } from './device-api.service';

export type Payload = Record<string, unknown>;

type Field = string | [name: string, missing: 'null' | 'empty'];

function pick(source: object, fields: readonly Field[]): Payload {
  const from = source as Record<string, unknown>;
  const out: Payload = {};
  for (const field of fields) {
    if (typeof field === 'string') {
      if (from[field] !== undefined) out[field] = from[field];
    } else {
      const [name, missing] = field;
      out[name] = from[name] ?? (missing === 'null' ? null : '');
    }
  }
  return out;
}

function list(source: unknown, fields: readonly Field[]): Payload[] {
  return Array.isArray(source) ? source.map((item: object) => pick(item, fields)) : [];
}

/** Kinds in the order of the push body, each with its body array. */
export const OUTBOX_BODY_ARRAYS: readonly (readonly [OutboxKind, keyof PushBody])[] = [
  ['shift', 'shiftha'],
  ['customer', 'customers'],
  ['pishFaktor', 'pishFaktorha'],
  ['faktor', 'faktors'],
  ['ebtal', 'ebtalha'],
  ['hazine', 'hazineha'],
  ['jabejaei', 'jabejaeiha'],
  ['ghabz', 'ghabzha'],
  ['audit', 'auditha'],
];

const BODY_ARRAY = new Map(OUTBOX_BODY_ARRAYS);

const FIXED_RANK: Record<Exclude<OutboxKind, 'shift' | 'faktor'>, number> = {
  customer: 1,
  pishFaktor: 1.5,
  ebtal: 4,
  hazine: 5,
  jabejaei: 5.5,
  ghabz: 5.7,
  audit: 7,
};

/** The order of a row inside a batch: open shifts before closed ones, sales before returns. */
export function outboxRank(row: Pick<OutboxRow, 'kind' | 'payload'>): number {
  switch (row.kind) {
    case 'shift':
      return row.payload['closedAt'] ? 6 : 0;
    case 'faktor':
      return row.payload['noe'] === 'bargasht' ? 3 : 2;
    default:
      return FIXED_RANK[row.kind] ?? 7;
  }
}

/** The push body of a batch: every array present, each holding its kind's payloads in batch order. */
export function pushBodyOf(rows: readonly OutboxRow[]): PushBody {
  const body = Object.fromEntries(OUTBOX_BODY_ARRAYS.map(([, array]) => [array, [] as object[]])) as unknown as PushBody;
  for (const row of rows) {
    const array = BODY_ARRAY.get(row.kind);
    if (array) body[array].push(row.payload);
  }
  return body;
}

/** The batch sorted by rank; rows of equal rank keep their order. */
export function sortByRank(rows: readonly OutboxRow[]): OutboxRow[] {
  return rows
    .map((row, index) => ({ row, index, rank: outboxRank(row) }))
    .sort((a, b) => a.rank - b.rank || a.index - b.index)
    .map(({ row }) => row);
}

/** A new row as queued: pending, no message, no attempts, created and updated now. */
export function newOutboxRow(kind: OutboxKind, clientUuid: string, payload: Payload, now = new Date().toISOString()): OutboxRow {
  return { kind, clientUuid, payload, status: 'pending', message: null, attempts: 0, createdAt: now, updatedAt: now };
}

export function toFaktorPayload(sale: Sale): Payload {
  const payload: Payload = {
    ...pick(sale, ['clientUuid', 'shomareDastgah', 'tarikh', 'noe']),
    vaziat: sale.vaziat === 'movaghat' ? 'movaghat' : 'ghatei',
    ...pick(sale, ['aslClientUuid', 'karbarId', 'customerId', 'customerClientUuid', 'mizName', 'takhfif', 'tozihat']),
    kalaList: list(sale.kalaList, ['clientUuid', 'kalaId', 'teadad', 'mablaghVahed', 'takhfif', 'aslClientUuid']),
    pardakhtList: list(sale.pardakhtList, [
      'noe',
      'mablagh',
      'posDeviceId',
      ['codeRahgiri', 'empty'],
      ['raveshPardakhtId', 'null'],
    ]),
    ...pick(sale, [
      ['shiftClientUuid', 'null'],
      ['taeedKonandeKarbarId', 'null'],
    ]),
  };
  if (sale.shomareGhabzDastgah) payload['shomareGhabzDastgah'] = sale.shomareGhabzDastgah;
  return payload;
}

export function toHazinePayload(hazine: Hazine): Payload {
  return pick(hazine, [
    'clientUuid',
    'type',
    'customerId',
    'customerClientUuid',
    'karbarId',
    'noe',
    'posDeviceId',
    'mablagh',
    'tarikh',
    'tozihat',
    ['shiftClientUuid', 'null'],
    ['hesabBankiId', 'null'],
    ['kodPeygiri', 'empty'],
    ['bankId', 'null'],
    ['shobeBank', 'empty'],
    ['shomareCheck', 'empty'],
    ['shomareSayadi', 'empty'],
    ['sarresidDate', 'null'],
    ['pardakhtKonandeName', 'empty'],
  ]);
}

export function toPishFaktorPayload(order: PishFaktor): Payload {
  return {
    ...pick(order, ['clientUuid', 'karbarId', 'customerId', 'customerClientUuid', 'tarikh', 'tozihat']),
    kalaList: list(order.kalaList, ['kalaId', 'teadad', 'gheymat', 'takhfif']),
  };
}

export function toShiftPayload(shift: Shift): Payload {
  return {
    ...pick(shift, ['clientUuid', 'karbarId', 'openedAt', 'mojodiAvalie', 'closedAt', 'mablaghShomaresh']),
    shomaresh: shift.shomaresh ?? {},
    ...pick(shift, ['shomareshKor']),
  };
}

/** A void as the sale's void operation describes it; `eventClientUuid` is the event's own id. */
export type VoidEventInput = VoidEvent | (Omit<VoidEvent, 'clientUuid'> & { eventClientUuid: string });

export function toEbtalPayload(event: VoidEventInput): Payload {
  const clientUuid = 'eventClientUuid' in event ? event.eventClientUuid : event.clientUuid;
  return { clientUuid, ...pick(event, ['faktorClientUuid', 'elat', 'karbarId', 'taeedKonandeKarbarId', 'tarikh']) };
}

/** The payload of a cash movement (kind "jabejaei"). */
export function toJabejaeiPayload(movement: JabejaeiVajh): Payload {
  return pick(movement, ['clientUuid', 'shiftClientUuid', 'karbarId', 'noe', 'mablagh', 'elat', 'tarikh']);
}

export function toGhabzPayload(slip: Ghabz): Payload {
  return {
    ...pick(slip, ['clientUuid', 'karbarId', 'anbarHavaleId', 'tarikhKhorj', 'tahvilGirandeName', 'tozihat', 'shomareDastgah']),
    kalaList: list(slip.kalaList, ['anbarHavaleKalaId', 'teadad']),
  };
}

export function toCustomerPayload(customer: Pick<Customer, 'clientUuid' | 'name' | 'mobile'>): Payload {
  return pick(customer, ['clientUuid', 'name', 'mobile']);
}

export function toAuditPayload(event: AuditEvent): Payload {
  return {
    ...pick(event, ['clientUuid', 'karbarId', 'taeedKonandeKarbarId', 'action', 'entity', 'entityClientUuid']),
    before: event.before ?? {},
    after: event.after ?? {},
    ...pick(event, ['tarikh']),
  };
}

const PERSIAN_ZERO = 0x06f0;
const ARABIC_INDIC_ZERO = 0x0660;

/**
 * The canonical form of a mobile number: ASCII digits only, a leading "0098" or "98" dropped and
 * a ten-digit number beginning with 9 given its leading 0. Any other text keeps its digits.
 */
export function normalizeMobile(text: string | null | undefined): string {
  let digits = '';
  for (const ch of text ?? '') {
    const code = ch.charCodeAt(0);
    if (code >= 0x30 && code <= 0x39) digits += ch;
    else if (code >= PERSIAN_ZERO && code <= PERSIAN_ZERO + 9) digits += String(code - PERSIAN_ZERO);
    else if (code >= ARABIC_INDIC_ZERO && code <= ARABIC_INDIC_ZERO + 9) digits += String(code - ARABIC_INDIC_ZERO);
  }
  if (digits.startsWith('0098')) digits = digits.slice(4);
  else if (digits.startsWith('98') && (digits.length === 12 || (digits.length === 13 && digits[2] === '0'))) {
    digits = digits.slice(2);
  }
  if (digits.length === 10 && digits.startsWith('9')) digits = `0${digits}`;
  return digits;
}

export const FIRST_RETRY_MS = 5_000;
export const LONGEST_RETRY_MS = 300_000;

/** The wait before a rejected row goes again: 5 s doubling with each attempt, at most 5 minutes. */
export function retryDelayMs(attempts: number | null | undefined): number {
  const a = Math.max(1, Number.isFinite(attempts) ? Math.floor(attempts as number) : 1);
  return Math.min(FIRST_RETRY_MS * 2 ** Math.min(a - 1, 20), LONGEST_RETRY_MS);
}

/** Whether a rejected row may go again now; a row whose `updatedAt` cannot be read is due. */
export function isDue(row: Pick<OutboxRow, 'attempts' | 'updatedAt'>, nowMs: number): boolean {
  const updated = Date.parse(row.updatedAt);
  if (Number.isNaN(updated)) return true;
  return nowMs - updated >= retryDelayMs(row.attempts);
}
