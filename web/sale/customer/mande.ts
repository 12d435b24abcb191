import type { IsoTime, PosStore, Sale, ServerId, SyncStatus } from '../../store';
import { readCustomerMandeFullPullAt } from '../../store';

/** A party's balance as the register shows it: the server's figure plus what it has not counted yet. */
export interface MandeBalance {
  /** Rials; positive when the party owes the shop. */
  mande: number;
  /** The time up to which the server's figure is taken to include the device's sent documents. */
  asOf: IsoTime | null;
  /** The credit limit; null when the party has none. */
  saghf: number | null;
  overLimit: boolean;
}

/** The store reads the balance needs. */
export type MandeReads = Pick<PosStore, 'partyRecords'>;

/** A number from a stored amount; anything that is not a finite number counts as 0. */
function amountOf(value: unknown): number {
  const n = typeof value === 'number' ? value : Number(value);
  return Number.isFinite(n) ? n : 0;
}

/** The credit limit as a number; null when there is none or it is not a number. */
export function limitOf(value: unknown): number | null {
  if (value === null || value === undefined || value === '') return null;
  const n = Number(value);
  return Number.isFinite(n) ? n : null;
}

function isBlank(value: string | number | null | undefined): boolean {
  return value === null || value === undefined || value === '';
}

/**
 * Whether a local document may still be missing from the server's figure: unsent and failed ones
 * always are, a sent one only when it was made after the cut-off, a dropped one never is.
 */
function notYetCounted(doc: { syncStatus: SyncStatus; createdAt: IsoTime }, cutOff: IsoTime | null): boolean {
  if (doc.syncStatus === 'pending' || doc.syncStatus === 'error') return true;
  return doc.syncStatus === 'sent' && cutOff !== null && doc.createdAt > cutOff;
}

/** A final sale: `vaziat` "ghatei", or none at all (records older than the field). */
function isFinal(sale: Sale): boolean {
  return sale.vaziat === 'ghatei' || sale.vaziat === undefined || sale.vaziat === null;
}

function nasieOf(sale: Sale): number {
  let sum = 0;
  for (const payment of sale.pardakhtList ?? []) if (payment.noe === 'nasie') sum += amountOf(payment.mablagh);
  return sum;
}

/**
 * The balance of the party named by its server id or, for a party known only on the device, its
 * `clientUuid`; null when both are empty. The local documents that name the party and that the
 * server's figure may not include yet are added to it.
 */
export async function computeMande(
  store: MandeReads,
  customerId: ServerId | null | undefined,
  customerClientUuid: string | null | undefined,
): Promise<MandeBalance | null> {
  if (isBlank(customerId) && isBlank(customerClientUuid)) return null;
  const { party, mande: stored, meta, sales, hazine } = await store.partyRecords(customerId, customerClientUuid);
  const cutOff: IsoTime | null = stored?.pulledAt || stored?.updatedAt || readCustomerMandeFullPullAt(meta) || null;

  let mande = stored ? amountOf(stored.mande) : 0;
  for (const sale of sales) {
    if (!isFinal(sale) || !notYetCounted(sale, cutOff)) continue;
    mande += sale.noe === 'bargasht' ? -nasieOf(sale) : nasieOf(sale);
  }
  for (const doc of hazine) {
    if (!notYetCounted(doc, cutOff)) continue;
    mande += doc.type === 'daryaft' ? -amountOf(doc.mablagh) : amountOf(doc.mablagh);
  }
  const saghf = limitOf(party?.saghfEtebar);
  return { mande, asOf: cutOff, saghf, overLimit: saghf !== null && mande > saghf };
}
