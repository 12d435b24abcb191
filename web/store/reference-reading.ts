/**
 * How the register reads the server's reference records, wherever they come out of the store.
 * The pull stores every record as the server sent it, so a field may hold another type than the
 * one the register reads: a back office that sends codes and names as JSON numbers, a price as a
 * list, a barcode list as one text, a yes/no flag as 0/1 or as a text. A number where text belongs
 * reads as its text and a yes/no flag as true or false; a record that
 * still cannot be read is left out of its list (the pull names it on the sync page), so no search,
 * lookup or page that shows it stops on it. A record that reads as it is stands as it is, so the
 * reads of a large catalogue copy nothing.
 */
import type { ReferenceStoreName } from './reference-records';

/** How a field is read; an absent (undefined or null) field stays absent unless its kind says otherwise. */
type FieldKind =
  /** A text or an id: a finite number reads as its text. */
  | 'text'
  /** A money, quantity or percent figure: a text or a number as it stands; the cart judges its digits. */
  | 'figure'
  /** A list of ids: each a text, or a number read as its text. */
  | 'idList'
  /** The barcodes of an item: a list of {barcode: text}; absent is the empty list. */
  | 'barcodes'
  /** The lines of a warehouse draft: a list of {anbarHavaleKalaId, name, baghimande}; absent is the empty list. */
  | 'havaleLines'
  /** A yes/no flag (`readYesNo`) as true or false; absent stays absent, which every reader takes for no. */
  | 'yesNo';

type Shape = Readonly<Record<string, FieldKind>>;

/** Marks a field that cannot be read. */
const UNREADABLE: unique symbol = Symbol('unreadable');
type Read = unknown | typeof UNREADABLE;

function readText(value: unknown): Read {
  if (value === null || value === undefined || typeof value === 'string') return value;
  return typeof value === 'number' && Number.isFinite(value) ? String(value) : UNREADABLE;
}

function readFigure(value: unknown): Read {
  return value === null || value === undefined || typeof value === 'string' || typeof value === 'number' ? value : UNREADABLE;
}

/** Each element read by `read`; the same list when none changed. */
function readList(value: unknown, read: (element: unknown) => Read): Read {
  if (!Array.isArray(value)) return UNREADABLE;
  let copy: unknown[] | null = null;
  for (let i = 0; i < value.length; i++) {
    const element = read(value[i]);
    if (element === UNREADABLE) return UNREADABLE;
    if (element !== value[i]) (copy ??= [...value])[i] = element;
  }
  return copy ?? value;
}

/**
 * A yes/no field as a back office may send it: true, 1 and the texts "true" and "1" are yes;
 * false, 0, "false", "0", null and an absent field are no. Null for any other value, which the
 * register cannot take for either: a record holding one is left out of its list.
 */
export function readYesNo(value: unknown): boolean | null {
  if (value === true || value === 1 || value === 'true' || value === '1') return true;
  if (value === false || value === 0 || value === 'false' || value === '0' || value === null || value === undefined) return false;
  return null;
}

/** A pulled item that says the server has removed its record: its `deleted` flag reads as yes. */
export function isTombstone(item: unknown): boolean {
  return isObject(item) && readYesNo(item['deleted']) === true;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const BARCODE_SHAPE: Shape = { barcode: 'text' };
const HAVALE_LINE_SHAPE: Shape = { anbarHavaleKalaId: 'text', name: 'text', baghimande: 'figure' };

function readField(kind: FieldKind, value: unknown): Read {
  switch (kind) {
    case 'text':
      return readText(value);
    case 'figure':
      return readFigure(value);
    case 'idList':
      return value === null || value === undefined ? value : readList(value, readText);
    case 'barcodes':
      return value === null || value === undefined ? [] : readList(value, (entry) => readShaped(entry, BARCODE_SHAPE) ?? UNREADABLE);
    case 'havaleLines':
      return value === null || value === undefined ? [] : readList(value, (line) => readShaped(line, HAVALE_LINE_SHAPE) ?? UNREADABLE);
    case 'yesNo':
      return value === null || value === undefined ? value : (readYesNo(value) ?? UNREADABLE);
  }
}

/** The record with each field of the shape read, or null when one cannot be; the same object when none changed. */
function readShaped(raw: unknown, shape: Shape): Record<string, unknown> | null {
  if (!isObject(raw)) return null;
  let copy: Record<string, unknown> | null = null;
  for (const field in shape) {
    const value = raw[field];
    const read = readField(shape[field], value);
    if (read === UNREADABLE) return null;
    if (read !== value) (copy ??= { ...raw })[field] = read;
  }
  return copy ?? raw;
}

/** Every pulled record may carry the tombstone flag; a stored one reads it as no. */
const TOMBSTONED: Shape = { deleted: 'yesNo' };

/** The fields of each store that the register reads, by the kind it reads them as. */
const SHAPES: Readonly<Record<ReferenceStoreName, Shape>> = {
  kala: {
    ...TOMBSTONED,
    id: 'text',
    code: 'text',
    name: 'text',
    groupId: 'text',
    barcodes: 'barcodes',
    sellPrice: 'figure',
    vahedName: 'text',
    darsadeMaliat: 'figure',
    vazni: 'yesNo',
    mojodi: 'figure',
    controlMojodi: 'yesNo',
    imageUrl: 'text',
  },
  kalaGroup: { ...TOMBSTONED, id: 'text', name: 'text' },
  customer: {
    ...TOMBSTONED,
    id: 'text',
    clientUuid: 'text',
    code: 'text',
    name: 'text',
    mobile: 'text',
    saghfEtebar: 'figure',
    updatedAt: 'text',
    isLocalOnly: 'yesNo',
  },
  karbar: { ...TOMBSTONED, id: 'text', name: 'text', naghsh: 'text', pinSalt: 'text', pinHash: 'text', saghfTakhfifDarsad: 'figure', faal: 'yesNo' },
  miz: { ...TOMBSTONED, id: 'text', name: 'text', salon: 'text', tartib: 'figure', faal: 'yesNo' },
  istgah: { ...TOMBSTONED, id: 'text', name: 'text', kalaGroupIds: 'idList' },
  raveshPardakht: { ...TOMBSTONED, id: 'text', name: 'text', noe: 'text', faal: 'yesNo', tartib: 'figure' },
  hesabBanki: { ...TOMBSTONED, id: 'text', name: 'text', bankName: 'text', shomareHesab: 'text' },
  bank: { ...TOMBSTONED, id: 'text', name: 'text' },
  havaleBaz: { ...TOMBSTONED, id: 'text', shomare: 'text', customerName: 'text', kalaList: 'havaleLines', pulledAt: 'text' },
  customerMande: { ...TOMBSTONED, customerId: 'text', mande: 'figure', updatedAt: 'text', pulledAt: 'text' },
};

/** A record of the store as the register reads it, or null when it cannot be read. */
export function readReferenceRecord<T>(store: ReferenceStoreName, raw: unknown): T | null {
  return readShaped(raw, SHAPES[store]) as T | null;
}

/** The records of the store that can be read, in their order; the others are left out. */
export function readReferenceRecords<T>(store: ReferenceStoreName, raws: readonly unknown[]): T[] {
  return readRecordList(raws, SHAPES[store]);
}

/** How the sync page names a record that cannot be read: its name when it has one, else its key. */
export function unreadableRecordLabel(raw: unknown, key: string): string {
  const name = isObject(raw) ? readText(raw['name']) : undefined;
  return typeof name === 'string' && name.trim() !== '' ? `«${name.trim()}»` : `شناسه ${key}`;
}

// The device's own records from the server (the device, its company, its card terminals and its
// favourites) are one record each, which cannot be left out: a field that cannot be read reads as
// absent instead, except the device's sections, where absence would mean every section.

const DASTGAH_SHAPE: Shape = {
  id: 'text',
  code: 'text',
  name: 'text',
  baMaliat: 'yesNo',
  gerdKardan: 'text',
  customerId: 'text',
  bakhshha: 'idList',
  havaleMode: 'text',
  havaleModeEmruz: 'text',
  anbarName: 'text',
  naghdSari: 'idList',
  tarazuPishvand: 'text',
  tarazuNoe: 'text',
};
const COMPANY_SHAPE: Shape = { id: 'text', name: 'text', logoId: 'text' };
const POS_DEVICE_SHAPE: Shape = { id: 'text', name: 'text' };
const PORKARBORD_GROUP_SHAPE: Shape = { id: 'text', name: 'text', tartib: 'figure', kalaIds: 'idList' };

/** The record with every field of the shape read; one that cannot be read takes its fallback (absent when none). */
function readLeniently(raw: unknown, shape: Shape, fallbacks: Readonly<Record<string, unknown>> = {}): Record<string, unknown> | null {
  if (!isObject(raw)) return null;
  let copy: Record<string, unknown> | null = null;
  for (const field in shape) {
    const value = raw[field];
    const read = readField(shape[field], value);
    if (read === value) continue;
    copy ??= { ...raw };
    if (read !== UNREADABLE) copy[field] = read;
    else if (field in fallbacks) copy[field] = fallbacks[field];
    else delete copy[field];
  }
  return copy ?? raw;
}

/**
 * The device record as the register reads it; null for none. A map of display settings that is no
 * map is none; each of its settings is a yes/no flag, where only a no hides its element: a setting
 * that is null or cannot be read is left out, so its element shows as when the server sets nothing.
 */
export function readDastgahRecord<T>(raw: unknown): T | null {
  const read = readLeniently(raw, DASTGAH_SHAPE, { bakhshha: [] });
  const tanzimat = read?.['tanzimat'];
  if (read === null || tanzimat === undefined || tanzimat === null) return read as T | null;
  if (!isObject(tanzimat)) {
    const { tanzimat: _unread, ...rest } = read;
    return rest as T;
  }
  const settings = readYesNoMap(tanzimat);
  return (settings === tanzimat ? read : { ...read, tanzimat: settings }) as T;
}

/** Each flag of the map read as true or false, those null or unreadable left out; the same map when none changed. */
function readYesNoMap(map: Record<string, unknown>): Record<string, unknown> {
  let copy: Record<string, unknown> | null = null;
  for (const key in map) {
    const value = map[key];
    if (typeof value === 'boolean') continue;
    const flag = value === null || value === undefined ? null : readYesNo(value);
    copy ??= { ...map };
    if (flag === null) delete copy[key];
    else copy[key] = flag;
  }
  return copy ?? map;
}

export function readCompanyRecord<T>(raw: unknown): T | null {
  return readLeniently(raw, COMPANY_SHAPE) as T | null;
}

/** The card terminals as the register reads them: a list, each terminal with a text id and name; others left out. */
export function readPosDeviceList<T>(raw: unknown): T[] {
  return Array.isArray(raw) ? readRecordList(raw, POS_DEVICE_SHAPE) : [];
}

/** The favourites groups as the register reads them; a group without a list of items has none. */
export function readPorkarbordGroupList<T>(raw: unknown): T[] {
  if (!Array.isArray(raw)) return [];
  const groups = readRecordList<Record<string, unknown>>(raw, PORKARBORD_GROUP_SHAPE);
  return groups.map((group) => (Array.isArray(group['kalaIds']) ? group : { ...group, kalaIds: [] })) as T[];
}

function readRecordList<T>(raws: readonly unknown[], shape: Shape): T[] {
  const read: T[] = [];
  for (const raw of raws) {
    const record = readShaped(raw, shape);
    if (record !== null) read.push(record as T);
  }
  return read;
}
