/**
 * Records that the shop's server owns and the pull copies onto the device. Each record holds at
 * least the fields listed here (the ones the register reads); further fields the server sends are
 * stored with the item (the types name only the former). Every pulled item may carry the
 * tombstone flag `deleted`. A yes/no field reads as true or false whatever form the server sent it
 * in (`readYesNo`), or stays absent, which means no.
 */
import { IsoTime, Money, Quantity, ServerId } from './values';

/** The stores of the reference records, by name: each record is read by its store's shape, and `pruneReference` may thin out any of them. */
export type ReferenceStoreName =
  | 'kala'
  | 'kalaGroup'
  | 'customer'
  | 'karbar'
  | 'miz'
  | 'istgah'
  | 'raveshPardakht'
  | 'hesabBanki'
  | 'bank'
  | 'havaleBaz'
  | 'customerMande';

/** A pulled item whose `deleted` flag is true says that the server has removed the record. */
export interface Tombstoned {
  deleted?: boolean;
}

export interface KalaBarcode {
  barcode: string;
}

/** Catalogue item (store `kala`, key `id`). */
export interface Kala extends Tombstoned {
  id: ServerId;
  code: string;
  name: string;
  groupId: ServerId | null;
  /** Every barcode of the item; stored as an empty list when the server sends none. */
  barcodes: KalaBarcode[];
  /** The texts of `barcodes`, which the store keeps beside them for its barcode index. */
  barcode?: string[];
  /** Default unit price; not above 0, or absent, means the price is typed at sale time. */
  sellPrice?: Money | null;
  vahedName: string;
  darsadeMaliat?: number | string | null;
  vazni?: boolean | null;
  mojodi?: string | number | null;
  controlMojodi?: boolean | null;
  imageUrl?: string | null;
}

/** Product group (store `kalaGroup`, key `id`). */
export interface KalaGroup extends Tombstoned {
  id: ServerId;
  name: string;
}

/** Party (store `customer`, key `clientUuid`). */
export interface Customer extends Tombstoned {
  /** The server id, or null while the party exists only on the device. */
  id: ServerId | null;
  /** For a pulled party with a server id this holds that id. */
  clientUuid: string;
  code: string | null;
  name: string;
  /** "" when unknown. */
  mobile: string;
  /** The party's credit limit. */
  saghfEtebar: Money | null;
  updatedAt: IsoTime;
  /** True while the party was made on the device and the server has not accepted it yet. */
  isLocalOnly: boolean;
}

export type Naghsh = 'sandoghdar' | 'sarshift' | 'bazaryab' | 'anbardar' | 'modir' | 'malek';

/** Operator (store `karbar`, key `id`). */
export interface Karbar extends Tombstoned {
  id: ServerId;
  name: string;
  naghsh: Naghsh;
  pinSalt: string;
  pinHash: string;
  /** The largest discount in percent that the operator may give. */
  saghfTakhfifDarsad: number;
  /** Only active operators can sign in or approve. */
  faal?: boolean | null;
}

/** Restaurant table (store `miz`, key `id`). */
export interface Miz extends Tombstoned {
  id: ServerId;
  name: string;
  /** The hall; empty means the main hall. */
  salon: string;
  tartib: number;
  /** Only active tables are shown. */
  faal?: boolean | null;
}

/** Kitchen station (store `istgah`, key `id`). */
export interface Istgah extends Tombstoned {
  id: ServerId;
  name: string;
  kalaGroupIds: ServerId[];
}

/** Payment method defined on the server (store `raveshPardakht`, key `id`). */
export interface RaveshPardakht extends Tombstoned {
  id: ServerId;
  name: string;
  noe: 'pos' | 'enteghal';
  /** Only active methods are offered. */
  faal?: boolean | null;
  tartib: number;
}

/** Bank account of the company (store `hesabBanki`, key `id`). */
export interface HesabBanki extends Tombstoned {
  id: ServerId;
  name: string;
  bankName: string;
  shomareHesab: string;
}

/** Bank (store `bank`, key `id`). */
export interface Bank extends Tombstoned {
  id: ServerId;
  name: string;
}

/** One line of an open warehouse release draft. */
export interface HavaleLine {
  anbarHavaleKalaId: ServerId;
  name: string;
  /** The quantity still to be released as the server knows it. */
  baghimande: Quantity | number;
}

/** Open warehouse release draft (store `havaleBaz`, key `id`). */
export interface HavaleBaz extends Tombstoned {
  id: ServerId;
  shomare: string;
  customerName: string;
  kalaList: HavaleLine[];
  /** When the record was stored from a pull; the store fills it when the item has none. */
  pulledAt: IsoTime;
}

/** Balance of a party (store `customerMande`, key `customerId`). Positive means the party owes. */
export interface CustomerMande {
  customerId: ServerId;
  mande: number | string;
  updatedAt: IsoTime;
  pulledAt: IsoTime;
}

/** A favourites group of the device, kept in `DeviceMeta`. */
export interface PorkarbordGroup {
  id: ServerId;
  name: string;
  /** Position, from 1. */
  tartib: number;
  kalaIds: ServerId[];
}

export type CounterName = 'faktor' | 'ghabz';

/** A named counter (store `counters`, key `name`): the last number given. */
export interface Counter {
  name: CounterName | string;
  value: number;
}
