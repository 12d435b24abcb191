/**
 * The flat views that printed documents are made from: every text already chosen and labelled,
 * amounts as money texts and quantities as decimal texts, nothing left to look up.
 */
import type { IsoTime, Money, Quantity, SaleNoe, ServerId } from '../store';

/** What the printing page knows beside the document. */
export interface PrintContext {
  companyName: string;
  dastgahName: string;
  karbarName: string;
  /** The party's name or a fixed label chosen by the caller. */
  customerLabel: string;
  /** Callers answer an unknown item with its id as `name` and an empty `vahedName`. */
  kalaNameOf: (kalaId: ServerId) => { name: string; vahedName: string };
  anbarName?: string | null;
  hesabBankiLabel?: string | null;
  bankName?: string | null;
}

export interface ReceiptLineView {
  kalaName: string;
  vahedName: string;
  teadad: Quantity;
  mablaghVahed: Money;
  takhfif: Money;
  /** Exact decimal text; the whole rials are printed. */
  total: string;
}

export interface ReceiptView {
  shomareDastgah: string;
  tarikh: IsoTime;
  companyName: string;
  dastgahName: string;
  karbarName: string;
  customerLabel: string;
  mizName: string | null;
  noe: SaleNoe;
  lines: ReceiptLineView[];
  takhfif: Money;
  maliat: Money;
  mablaghKolBedoneTakhfif: Money;
  mablaghKol: Money;
  payments: { label: string; mablagh: Money }[];
  voided: boolean;
  voidReason: string | null;
}

export interface ExitSlipView {
  companyName: string;
  dastgahName: string;
  anbarName: string;
  shomareGhabz: string;
  shomareFaktor: string | null;
  tarikh: IsoTime;
  lines: { kalaName: string; vahedName: string; teadad: Quantity }[];
  tahvilGirandeName: string;
  tozihat: string;
  karbarName: string;
}

export interface HazineReceiptView {
  companyName: string;
  dastgahName: string;
  karbarName: string;
  type: 'daryaft' | 'pardakht';
  customerLabel: string;
  mablagh: Money;
  /** "naghd", "pos", "havale", "chek", or a method the server added later. */
  noe: string;
  tarikh: IsoTime;
  tozihat: string;
  hesabBankiLabel: string;
  kodPeygiri: string;
  bankName: string;
  shomareCheck: string;
  shomareSayadi: string;
  sarresidDate: string | null;
  pardakhtKonandeName: string;
}

export interface PishFaktorLineView {
  kalaName: string;
  vahedName: string;
  teadad: Quantity;
  gheymat: Money;
  takhfif: Money;
  /** Whole rials, never below 0. */
  total: Money;
}

export interface PishFaktorView {
  companyName: string;
  dastgahName: string;
  karbarName: string;
  customerLabel: string;
  shomare: string | null;
  tarikh: IsoTime;
  tozihat: string;
  lines: PishFaktorLineView[];
  mablaghKol: Money;
  statusLine: string;
}

/** Built by the sale page for one kitchen station. */
export interface KitchenTicketView {
  istgahName: string;
  mizName: string | null;
  /** The device code; not printed. */
  shomareDastgah: string;
  karbarName: string;
  /** The moment of sending. */
  tarikh: IsoTime;
  lines: { kalaName: string; teadad: Quantity; vahedName: string }[];
}

/** Counts and amounts come from the device's own figures or, as the server sent them, from its report. */
type Figure = string | number;

export interface ShiftHazineNoeView {
  noe: string;
  tedadDaryaft: Figure;
  daryaft: Figure;
  tedadPardakht: Figure;
  pardakht: Figure;
}

export interface ShiftReportView {
  noe: 'x' | 'z';
  source: 'server' | 'local';
  companyName: string;
  dastgahName: string;
  karbarName: string;
  openedAt: IsoTime;
  closedAt: IsoTime | null;
  tedadForosh: Figure;
  jameForosh: Figure;
  tedadBargasht: Figure;
  jameBargasht: Figure;
  tedadBatel: Figure;
  tedadMovaghat: Figure;
  naghdForosh: Figure;
  naghdBargasht: Figure;
  hazineDaryaft: Figure;
  hazinePardakht: Figure;
  jameVorood: Figure;
  jameKhorooj: Figure;
  hazineNoe?: ShiftHazineNoeView[] | null;
  mojodiAvalie: Figure;
  mablaghSystem: Figure;
  mablaghShomaresh: Figure | null;
  shomareshKor: boolean;
  kasriEzafe: Figure | null;
}

/** What a sale receipt reads from the device record before it prints. */
export interface ReceiptOptions {
  /** Any stored value; one the register does not know prints as "sade". */
  template: string;
  header: string;
  footer: string;
  companyLogo: string | null;
}

/** The paper width W and the printable content width C, in millimetres. */
export interface PrintWidths {
  widthMm: number;
  contentMm: number;
}
