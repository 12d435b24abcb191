/**
 * The device record `DeviceMeta` (row "device-meta" of the store `meta`) and the server's
 * records of the device, the company and its card terminals.
 */
import type { CartTab } from './document-records';
import type { Customer, PorkarbordGroup } from './reference-records';
import { readPorkarbordGroupList, readPosDeviceList } from './reference-reading';
import { IsoTime, Money, ServerId } from './values';

export type HavaleMode = 'ruzane' | 'harForosh';

/** The device as the server describes it. */
export interface Dastgah {
  id: ServerId;
  /** Prefixes sale and exit-slip numbers. */
  code: string;
  name: string;
  /** Prices are taxed. */
  baMaliat?: boolean;
  /** The rounding unit; "0" or absent for none. */
  gerdKardan?: Money | null;
  customerId?: ServerId | null;
  /** Section names enabled on the device; absent means all. */
  bakhshha?: string[] | null;
  havaleMode?: HavaleMode | null;
  /** Today's exit-slip mode from the me answer; preferred over `havaleMode`. */
  havaleModeEmruz?: HavaleMode | null;
  anbarName?: string;
  /** A display setting set to false hides that element. */
  tanzimat?: Record<string, boolean>;
  /** Quick cash amounts. */
  naghdSari?: Money[];
  tarazuPishvand?: string;
  tarazuToolCode?: number;
  tarazuNoe?: string;
  tarazuAshar?: number;
}

export interface Company {
  id: ServerId;
  name: string;
  logoId: ServerId | null;
}

/** A bank card terminal registered for the device on the server. */
export interface PosDevice {
  id: ServerId;
  name: string;
}

/** Connection settings of one card terminal, kept in `DeviceMeta.cardReaders`. */
export interface CardReaderConfig {
  /** Provider id; 0 = not connected. */
  provider: number;
  kind: 'lan' | 'serial';
  ip: string;
  port: number | null;
  serialPort: string;
  comNumber: number | null;
  timeoutSec: number;
}

export interface PullMark {
  since: IsoTime | string | null;
  cursor: null;
}

export type PrinterWidthMm = 58 | 80;
export type PrintMode = 'auto' | 'escpos' | 'driver';
export type ReceiptTemplate = 'jadvali' | 'sade' | 'feshorde' | 'bozorg';
export type SaleLayout = 'table' | 'tile';
export type FontScale = 90 | 100 | 115 | 130;

export interface DeviceMeta {
  serverUrl: string;
  deviceToken: string | null;
  dastgah: Dastgah | null;
  company: Company | null;
  posDevices: PosDevice[];
  defaultCustomer: Customer | null;
  deactivated: boolean;
  printerWidthMm: PrinterWidthMm;
  printerName?: string;
  printContentWidthMm?: number | null;
  printMode?: PrintMode;
  printCut?: boolean;
  autoPrint: boolean;
  receiptTemplate: ReceiptTemplate;
  receiptHeader: string;
  receiptFooter: string;
  idleLockMinutes: number;
  lastPull: Record<string, PullMark>;
  lastSyncAt: IsoTime | null;
  operatorKarbarId: ServerId | null;
  saleLayout: SaleLayout;
  porkarbordGroups: PorkarbordGroup[];
  porkarbordUpdatedAt: string | null;
  cartTabs: CartTab[];
  activeCartTabId: string | null;
  fontScale: FontScale;
  /** Shortcut action to key name; empty until the first rebind. */
  shortcutBindings: Record<string, string>;
  /** `PosDevice` id to its reader's connection settings. */
  cardReaders?: Record<string, CardReaderConfig>;
  /**
   * Cart key ("tab:…", "miz:…", "edit:…") to the order reference its card charges go under. Kept
   * across restarts so that a restored cart whose charge is unresolved is never charged afresh.
   */
  cardOrderRefs?: Record<string, string>;
  customerMandeFullPullAt?: IsoTime;
  /** The company logo the device refused, kept so that it is not fetched again until its id changes. */
  refusedLogo?: RefusedLogo | null;
  /** The closed shifts whose Z report has not printed, newest first (see `UnprintedZEntry`). */
  unprintedZReports?: UnprintedZEntry[];
  /**
   * The records of each pull entity that the register cannot read and so leaves out of its lists:
   * entity name to record key to the record's label, as the pull last saw them. The sync page
   * names them until the server sends them readable or removes them.
   */
  unreadableRecords?: Record<string, Record<string, string>>;
}

/** What one pull of an entity saw of records the register cannot read (see `unreadableRecords`). */
export interface UnreadableUpdate {
  /** A full pull: the entity's entry becomes `found` alone. */
  full: boolean;
  /** Key to label of every record the pull brought that cannot be read. */
  found: Record<string, string>;
  /** Keys of the records the pull brought readable or removed. */
  cleared: readonly string[];
}

/** An entity's entry of `unreadableRecords` after a pull saw `update`. */
export function nextUnreadable(entry: Record<string, string> | undefined, update: UnreadableUpdate): Record<string, string> {
  const next: Record<string, string> = update.full ? {} : { ...(entry ?? {}) };
  for (const key of update.cleared) delete next[key];
  return Object.assign(next, update.found);
}

/** Why a Z report did not print at its shift's close: no printer was found, or the print failed. */
export type UnprintedZNotice = 'noPrinter' | 'failed';

/**
 * A closed shift whose Z report did not print at the close, kept in the device record until the
 * cashier closes the report on the shift page, so that a restart cannot lose it: the close is final
 * and nothing else prints a closed shift's Z report. Only what finds the report again is stored;
 * its figures are computed anew from the shift's own records. Every key but the shift's is
 * optional, and a change of an entry keeps the keys it does not name, so records written by an
 * earlier or a later release read and survive alike.
 */
export interface UnprintedZEntry {
  shiftClientUuid: string;
  /** The company and the register the shift was closed for. */
  companyId?: ServerId | null;
  dastgahId?: ServerId | null;
  /** Null once the cashier asked for the report again. */
  notice?: UnprintedZNotice | null;
  /**
   * The server's figures the report was built from, so that it is built the same way without the
   * server; null when it was built from the device's own records; absent while it was never built.
   */
  serverReport?: Record<string, unknown> | null;
}

/** Why a company logo was refused: too many bytes, or not a PNG or JPEG image. */
export interface RefusedLogo {
  id: ServerId;
  reason: 'size' | 'type';
  bytes: number;
}

/**
 * The company's logo. It lives in a row of its own beside the device record (`getCompanyLogo`), so
 * the image never travels with the reads and writes of the record itself.
 */
export interface CompanyLogo {
  id: ServerId;
  /** A PNG or JPEG image as a data URL. */
  dataUrl: string;
}

/** The key of the logo's row in the store `meta`. */
export const COMPANY_LOGO_KEY = 'company-logo';

/** The row of the store `meta` that holds the device record. */
export interface MetaRow {
  key: typeof DEVICE_META_KEY;
  value: DeviceMeta;
}

export const DEVICE_META_KEY = 'device-meta';

/**
 * The record `init` writes on a new database. Keys without a default are left out; they exist
 * only once written. A fresh copy each call, so no caller can change another's defaults.
 */
export function defaultDeviceMeta(): DeviceMeta {
  return {
    serverUrl: '',
    deviceToken: null,
    dastgah: null,
    company: null,
    posDevices: [],
    defaultCustomer: null,
    deactivated: false,
    printerWidthMm: 80,
    autoPrint: true,
    receiptTemplate: 'jadvali',
    receiptHeader: '',
    receiptFooter: '',
    idleLockMinutes: 5,
    lastPull: {},
    lastSyncAt: null,
    operatorKarbarId: null,
    saleLayout: 'table',
    porkarbordGroups: [],
    porkarbordUpdatedAt: null,
    cartTabs: [],
    activeCartTabId: null,
    fontScale: 100,
    shortcutBindings: {},
  };
}

/** The keys that describe this machine rather than the company; a tenant switch keeps them. */
export const KEPT_META_KEYS = [
  'serverUrl',
  'printerWidthMm',
  'printerName',
  'printContentWidthMm',
  'printMode',
  'printCut',
  'autoPrint',
  'receiptTemplate',
  'idleLockMinutes',
  'saleLayout',
  'fontScale',
  'shortcutBindings',
] as const satisfies readonly (keyof DeviceMeta)[];

export type KeptMetaKey = (typeof KEPT_META_KEYS)[number];

/** The kept keys that are present in a record, ready for `clearAll`. */
export function keptMeta(meta: Partial<DeviceMeta>): Partial<DeviceMeta> {
  const kept: Record<string, unknown> = {};
  for (const key of KEPT_META_KEYS) {
    if (meta[key] !== undefined) kept[key] = meta[key];
  }
  return kept as Partial<DeviceMeta>;
}

// Readers of the device record. A stored record is not completed from the defaults, so a key may
// be absent (a record written before the key existed); each reader gives the value that absence
// means.

export type MetaLike = Partial<DeviceMeta> | null | undefined;

export function readServerUrl(meta: MetaLike): string {
  return meta?.serverUrl ?? '';
}

/** The card terminals as the register reads them (see `readPosDeviceList`). */
export function readPosDevices(meta: MetaLike): PosDevice[] {
  return readPosDeviceList(meta?.posDevices);
}

export function readPrinterWidthMm(meta: MetaLike): PrinterWidthMm {
  return meta?.printerWidthMm === 58 ? 58 : 80;
}

/** "" means the system's default printer. */
export function readPrinterName(meta: MetaLike): string {
  return meta?.printerName ?? '';
}

/** Null means automatic. */
export function readPrintContentWidthMm(meta: MetaLike): number | null {
  const width = meta?.printContentWidthMm;
  return typeof width === 'number' && Number.isFinite(width) ? width : null;
}

export function readPrintMode(meta: MetaLike): PrintMode {
  const mode = meta?.printMode;
  return mode === 'escpos' || mode === 'driver' ? mode : 'auto';
}

/** Only an explicit false turns the cut off. */
export function readPrintCut(meta: MetaLike): boolean {
  return meta?.printCut !== false;
}

export function readAutoPrint(meta: MetaLike): boolean {
  return meta?.autoPrint !== false;
}

const RECEIPT_TEMPLATES: readonly ReceiptTemplate[] = ['jadvali', 'sade', 'feshorde', 'bozorg'];

export function readReceiptTemplate(meta: MetaLike): ReceiptTemplate {
  const template = meta?.receiptTemplate;
  return template && RECEIPT_TEMPLATES.includes(template) ? template : 'jadvali';
}

export function readReceiptHeader(meta: MetaLike): string {
  return meta?.receiptHeader ?? '';
}

export function readReceiptFooter(meta: MetaLike): string {
  return meta?.receiptFooter ?? '';
}

/** Idle minutes before the operator screen locks: 1 to 60; absent or 0 means 5. */
export function readIdleLockMinutes(meta: MetaLike): number {
  const minutes = meta?.idleLockMinutes;
  if (typeof minutes !== 'number' || !Number.isFinite(minutes) || minutes < 1) return 5;
  return Math.min(60, Math.floor(minutes));
}

/** Anything but "tile" means "table". */
export function readSaleLayout(meta: MetaLike): SaleLayout {
  return meta?.saleLayout === 'tile' ? 'tile' : 'table';
}

export function readPorkarbordGroups(meta: MetaLike): PorkarbordGroup[] {
  return readPorkarbordGroupList(meta?.porkarbordGroups);
}

export function readCartTabs(meta: MetaLike): CartTab[] {
  return meta?.cartTabs ?? [];
}

export const FONT_SCALE_OPTIONS: readonly FontScale[] = [90, 100, 115, 130];

export function readFontScale(meta: MetaLike): FontScale {
  const scale = meta?.fontScale;
  return scale !== undefined && FONT_SCALE_OPTIONS.includes(scale) ? scale : 100;
}

export function readShortcutBindings(meta: MetaLike): Record<string, string> {
  return meta?.shortcutBindings ?? {};
}

export function readCardReaders(meta: MetaLike): Record<string, CardReaderConfig> {
  return meta?.cardReaders ?? {};
}

export function readCardOrderRefs(meta: MetaLike): Record<string, string> {
  return meta?.cardOrderRefs ?? {};
}

/** The stored entries, newest first; an entry that names no shift is left out. */
export function readUnprintedZReports(meta: MetaLike): UnprintedZEntry[] {
  const entries: unknown = meta?.unprintedZReports;
  if (!Array.isArray(entries)) return [];
  return entries.filter(
    (entry): entry is UnprintedZEntry =>
      typeof entry === 'object' && entry !== null && typeof entry.shiftClientUuid === 'string' && entry.shiftClientUuid !== '',
  );
}

export function readUnreadableRecords(meta: MetaLike): Record<string, Record<string, string>> {
  const records: unknown = meta?.unreadableRecords;
  return typeof records === 'object' && records !== null ? (records as Record<string, Record<string, string>>) : {};
}

/** Null means the balances were never pulled in full. */
export function readCustomerMandeFullPullAt(meta: MetaLike): IsoTime | null {
  return meta?.customerMandeFullPullAt ?? null;
}

/** The exit-slip mode in force: today's mode, else the device's, else "ruzane". */
export function readHavaleMode(dastgah: Dastgah | null | undefined): HavaleMode {
  return dastgah?.havaleModeEmruz ?? dastgah?.havaleMode ?? 'ruzane';
}
