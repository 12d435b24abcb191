/**
 * Documents made on the device and the cart shapes kept inside them. Device documents have a
 * local auto-increment `id` (absent until the store adds the record) and their own `clientUuid`.
 */
import { IsoTime, Money, Quantity, ServerId, SyncStatus } from './values';

// Cart

export interface CartLine {
  /** The line's identity (`uuid7`); a recorded sale keeps it. */
  clientUuid: string;
  kalaId: ServerId;
  kalaName: string;
  vahedName: string;
  /** Three decimals, for example 1.000. */
  teadad: Quantity;
  mablaghVahed: Money;
  /** Line discount in rials, "0" for a new line. */
  takhfif: Money;
  /** The item's tax percent as text, "0" when none. */
  darsadeMaliat: string;
  /** On a return line, the `clientUuid` of the original sale's line; null on a sale line. */
  aslClientUuid: string | null;
  /** Present only when a note was given. */
  tozihat?: string;
}

export interface CartSnapshot {
  lines: CartLine[];
  customerId: ServerId | null;
  customerClientUuid: string | null;
  customerLabel: string;
  mizName: string | null;
  /** Header discount. */
  takhfif: Money;
  tozihat: string;
  /**
   * The card charges the cart carries (open, in doubt, or paid and taken by no sale), each with
   * the lines it was made for; they go wherever the cart goes. Absent on carts kept before the
   * cart kept its charges.
   */
  charges?: CartCharge[];
}

/** A card charge as the cart that carries it keeps it. */
export interface CartCharge {
  /** The attempt's `clientUuid` (store `cardTxn`). */
  clientUuid: string;
  amount: Money;
  /**
   * The lines the charge was made for, as they were when the terminal was asked; null for an
   * attempt made before its lines were kept, which pays for none of the cart's lines.
   */
  lines: ChargedLine[] | null;
}

/**
 * Where the card charges of a cart that ends go: the sale takes those its rows name ("sale"); the
 * provisional sale keeps them, for its settlement to take without charging again ("provisional");
 * the held cart keeps them ("held"); or they are let go to the review list, to refund ("letGo").
 * A charge the sale's rows do not name is let go with the cart.
 */
export type ChargeFate = 'sale' | 'provisional' | 'held' | 'letGo';

/** A cart tab, kept in `DeviceMeta.cartTabs`. */
export interface CartTab {
  id: string;
  label: string;
  cart: CartSnapshot;
  editingSaleId: number | null;
  updatedAt: IsoTime;
}

/** A parked cart (store `heldOrder`). */
export interface HeldOrder {
  id?: number;
  clientUuid: string;
  label: string;
  cart: CartSnapshot;
  createdAt: IsoTime;
  /**
   * The order reference of the cart's card charges, taken from the cart when it was held and
   * handed back to the cart it is restored into; absent for carts held before it was kept.
   */
  cardOrderRef?: string | null;
}

/** A table's open order (store `tableOrder`); deleted when settled. */
export interface TableOrder {
  id?: number;
  mizName: string;
  cart: CartSnapshot;
  status: 'open';
  /** Line `clientUuid` to the quantity already sent to the kitchen (three decimals). */
  sentQty: Record<string, Quantity>;
  createdAt: IsoTime;
  updatedAt: IsoTime;
}

// Sale

export type SaleNoe = 'forosh' | 'bargasht';
export type SaleVaziat = 'ghatei' | 'movaghat' | 'batel';
export type PaymentNoe = 'naghd' | 'pos' | 'enteghal' | 'nasie';

/** Exactly seven fields, copied from the cart line. */
export interface SaleLine {
  clientUuid: string;
  kalaId: ServerId;
  teadad: Quantity;
  mablaghVahed: Money;
  takhfif: Money;
  darsadeMaliat: string;
  aslClientUuid: string | null;
}

export interface SalePayment {
  noe: PaymentNoe;
  mablagh: Money;
  posDeviceId: ServerId | null;
  codeRahgiri: string | null;
  raveshPardakhtId: ServerId | null;
  terminalId?: string | null;
  traceNumber?: string | null;
  cardTxnClientUuid?: string;
}

/** A sale, return or provisional sale (store `sale`). */
export interface Sale {
  id?: number;
  clientUuid: string;
  shomareDastgah: string;
  tarikh: IsoTime;
  noe: SaleNoe;
  vaziat: SaleVaziat;
  aslClientUuid: string | null;
  /** "" when no operator is signed in. */
  karbarId: ServerId;
  customerId: ServerId | null;
  customerClientUuid: string | null;
  mizName: string | null;
  kalaList: SaleLine[];
  pardakhtList: SalePayment[];
  takhfif: Money;
  tozihat: string;
  mablaghKolBedoneTakhfif: Money;
  maliat: Money;
  mablaghKol: Money;
  mojodiManfi: boolean;
  syncStatus: SyncStatus;
  serverMessage: string | null;
  serverId: ServerId | null;
  createdAt: IsoTime;
  shiftClientUuid: string | null;
  taeedKonandeKarbarId?: ServerId | null;
  /** The exit-slip number, when the device makes one slip per sale. */
  shomareGhabzDastgah?: string;
  /** The exit-slip mode the server applied on acceptance. */
  havaleMode?: string;
  batelElat?: string;
  batelAt?: IsoTime;
  batelKarbarId?: ServerId | null;
  batelTaeedKonandeKarbarId?: ServerId;
  /**
   * On a provisional sale: the card charges of the cart it was saved from, which its settlement
   * takes without charging the card again. Kept on the device only; the server never sees them.
   */
  cardCharges?: CartCharge[];
}

/** The payload of an outbox row of kind "ebtal"; kept only in the outbox. */
export interface VoidEvent {
  clientUuid: string;
  faktorClientUuid: string;
  elat: string;
  karbarId: ServerId | null;
  taeedKonandeKarbarId: ServerId;
  tarikh: IsoTime;
}

// Outbox and audit

export type OutboxKind =
  | 'shift'
  | 'customer'
  | 'pishFaktor'
  | 'faktor'
  | 'ebtal'
  | 'hazine'
  | 'jabejaei'
  | 'ghabz'
  | 'audit';

export type OutboxStatus = 'pending' | 'sent' | 'error';

/** A queued document change (store `outbox`). */
export interface OutboxRow {
  id?: number;
  kind: OutboxKind;
  /** The document's `clientUuid` (for a void and an audit event: the event's own). */
  clientUuid: string;
  /** Exactly what the push sends for this row. */
  payload: Record<string, unknown>;
  status: OutboxStatus;
  message: string | null;
  /** How many times the server rejected the row. */
  attempts: number;
  createdAt: IsoTime;
  updatedAt: IsoTime;
}

export interface AuditEvent {
  id?: number;
  clientUuid: string;
  karbarId: ServerId | null;
  taeedKonandeKarbarId: ServerId | null;
  action: string;
  entity: string;
  entityClientUuid: string | null;
  before: Record<string, unknown> | null;
  after: Record<string, unknown> | null;
  tarikh: IsoTime;
  syncStatus: SyncStatus;
  createdAt: IsoTime;
}

// Shift

export interface Shift {
  id?: number;
  clientUuid: string;
  karbarId: ServerId | null;
  openedAt: IsoTime;
  mojodiAvalie: Money;
  /** Null while the shift is open. */
  closedAt: IsoTime | null;
  mablaghShomaresh: Money | null;
  /** Denomination in rials (decimal text) to number of notes; null while open. */
  shomaresh: Record<string, number> | null;
  shomareshKor: boolean;
  syncStatus: SyncStatus;
  serverMessage: string | null;
  serverId: ServerId | null;
  createdAt: IsoTime;
  updatedAt: IsoTime;
  /**
   * The provisional sales the shift held when it closed; kept on the device only. A provisional
   * sale settled into a later shift or deleted after the close leaves the shift, and its report
   * still counts it, as its Z report did.
   */
  movaghatAtClose?: number;
}

/** A cash movement into or out of the drawer (store `jabejaeiVajh`). */
export interface JabejaeiVajh {
  id?: number;
  clientUuid: string;
  shiftClientUuid: string | null;
  karbarId: ServerId | null;
  noe: 'vorood' | 'khorooj';
  mablagh: Money;
  elat: string;
  tarikh: IsoTime;
  syncStatus: SyncStatus;
  serverMessage: string | null;
  createdAt: IsoTime;
}

// Card transactions

export type CardTxnStatus =
  | 'pending'
  | 'approved'
  | 'declined'
  | 'notSent'
  | 'uncertain'
  | 'resolvedPaid'
  | 'resolvedNotPaid'
  | 'used';

export interface CardTxn {
  id?: number;
  clientUuid: string;
  /** Idempotence key: the cart's order reference, or "test:" and a new `uuid7`. */
  orderRef: string;
  posDeviceId: ServerId;
  amount: Money;
  status: CardTxnStatus;
  message: string | null;
  providerCode: string | null;
  terminalId: string | null;
  referenceNumber: string | null;
  traceNumber: string | null;
  paidAmount: string | null;
  karbarId: ServerId | null;
  /** The sale that used the charge; "test" or "dismissed" for the settings page's uses. */
  saleClientUuid: string | null;
  createdAt: IsoTime;
  updatedAt: IsoTime;
  /**
   * The terminal's answer when it came only after an operator had decided the attempt: its
   * outcome ("approved", "declined", "notSent" or "uncertain") and its message, kept beside the
   * verdict so that no answer of the terminal is lost. Absent on attempts answered in time.
   */
  lateOutcome?: CardTxnStatus;
  lateMessage?: string | null;
  /** A refusal that came after a sale took the attempt was looked into and closed in the review list. */
  lateReviewed?: boolean;
  /**
   * The lines the cart held when the terminal was asked, with their quantities: the charge pays
   * for these and no others. Absent on a test charge and on attempts made before it was kept.
   */
  cartLines?: ChargedLine[];
}

/**
 * A cart line as a card charge was made for it. The price and the discount are absent on
 * attempts made before they were kept.
 */
export interface ChargedLine {
  clientUuid: string;
  teadad: Quantity;
  mablaghVahed?: Money;
  takhfif?: Money;
}

// Money documents

export type HazineNoe = 'naghd' | 'pos' | 'havale' | 'chek';

/** A receipt or payment outside sales (store `hazine`). */
export interface Hazine {
  id?: number;
  clientUuid: string;
  type: 'daryaft' | 'pardakht';
  customerId: ServerId | null;
  customerClientUuid: string | null;
  karbarId: ServerId | null;
  noe: HazineNoe;
  posDeviceId: ServerId | null;
  mablagh: Money;
  tarikh: IsoTime;
  tozihat: string;
  syncStatus: SyncStatus;
  serverMessage: string | null;
  serverId: ServerId | null;
  createdAt: IsoTime;
  shiftClientUuid: string | null;
  /** Only for `noe` "havale". */
  hesabBankiId?: ServerId;
  kodPeygiri?: string;
  /** Only for `noe` "chek". */
  bankId?: ServerId;
  shobeBank?: string;
  shomareCheck?: string;
  shomareSayadi?: string;
  sarresidDate?: string;
  pardakhtKonandeName?: string;
}

// Marketer orders

export interface PishFaktorLine {
  kalaId: ServerId;
  teadad: Quantity;
  gheymat: Money;
  takhfif: Money;
}

/** The server's state of a marketer order, merged in by the pull. */
export interface PishFaktorStatus {
  faktorId?: ServerId | null;
  shomare?: string | null;
  status?: string | number | null;
  statusName?: string | null;
  /** "taeedShode" approved, "laghvShode" cancelled, anything else awaiting approval. */
  deviceStatus?: string | null;
  taeed?: boolean | null;
  mablaghKol?: Money | null;
  updatedAt?: IsoTime;
}

/** One item of the pull's "pishFaktor" entity. */
export interface PishFaktorStatusItem extends PishFaktorStatus {
  clientUuid: string;
}

export interface PishFaktor extends PishFaktorStatus {
  id?: number;
  clientUuid: string;
  karbarId: ServerId | null;
  customerId: ServerId | null;
  customerClientUuid: string | null;
  tarikh: IsoTime;
  tozihat: string;
  kalaList: PishFaktorLine[];
  syncStatus: SyncStatus;
  serverMessage: string | null;
  serverId: ServerId | null;
  createdAt: IsoTime;
}

// Exit slips

export interface GhabzLine {
  anbarHavaleKalaId: ServerId;
  /** Above 0, the shortest decimal text of the number typed. */
  teadad: Quantity;
}

export interface Ghabz {
  id?: number;
  clientUuid: string;
  karbarId: ServerId | null;
  anbarHavaleId: ServerId;
  tarikhKhorj: IsoTime;
  tahvilGirandeName: string;
  tozihat: string;
  kalaList: GhabzLine[];
  syncStatus: SyncStatus;
  serverMessage: string | null;
  serverId: ServerId | null;
  createdAt: IsoTime;
  /**
   * When the device applied the server's acceptance. A sent slip holds its quantity until a pull
   * of its draft asked after this moment (the draft's `pulledAt`, compared as text); a slip sent
   * before this field existed compares by its `createdAt`.
   */
  sentAt?: IsoTime;
  /** The device code, "-", and the counter "ghabz"; set by the store when the slip is saved. */
  shomareDastgah?: string;
}
