/**
 * Quantities of warehouse-draft lines that local exit slips hold and that the server's remaining
 * quantity (`baghimande`) does not reflect yet. Sums are exact: decimals are scaled to integers.
 */
import type { Ghabz } from './document-records';
import type { HavaleBaz } from './reference-records';

const SCALE = 1_000_000n;
const FRACTION_DIGITS = 6;

/** A decimal text or number scaled by 10^6 (further digits are cut), or null when not a number. */
export function scaledDecimal(value: unknown): bigint | null {
  let text: string;
  if (typeof value === 'number') {
    if (!Number.isFinite(value)) return null;
    text = value.toFixed(FRACTION_DIGITS);
  } else if (typeof value === 'string') {
    text = value.trim();
  } else {
    return null;
  }
  const match = /^([+-]?)(\d*)(?:\.(\d*))?$/.exec(text);
  if (!match || (match[2] === '' && (match[3] ?? '') === '')) return null;
  const whole = BigInt(match[2] || '0');
  const fraction = BigInt((match[3] ?? '').slice(0, FRACTION_DIGITS).padEnd(FRACTION_DIGITS, '0'));
  const magnitude = whole * SCALE + fraction;
  return match[1] === '-' ? -magnitude : magnitude;
}

export function unscaledNumber(scaled: bigint): number {
  return Number(scaled) / Number(SCALE);
}

/** Does this slip's quantity still count against its draft? */
function slipCounts(slip: Ghabz, pulledAt: Map<string, string>): boolean {
  if (slip.syncStatus === 'pending' || slip.syncStatus === 'error') return true;
  if (slip.syncStatus !== 'sent') return false;
  // The server counts the slip in its draft only from the moment it accepted it, so a pull
  // asked before the acceptance reached the device may not carry it. A draft that is not among
  // those given compares as the empty text: the slip counts.
  return (slip.sentAt ?? slip.createdAt ?? '') > (pulledAt.get(String(slip.anbarHavaleId)) ?? '');
}

/** The held quantity of each draft line id, scaled by 10^6. */
export function ghabzUsedScaled(slips: readonly Ghabz[], drafts: readonly HavaleBaz[]): Map<string, bigint> {
  const pulledAt = new Map<string, string>();
  for (const draft of drafts) pulledAt.set(String(draft.id), draft.pulledAt ?? '');
  const used = new Map<string, bigint>();
  for (const slip of slips) {
    if (!slipCounts(slip, pulledAt)) continue;
    for (const line of slip.kalaList ?? []) {
      const key = String(line.anbarHavaleKalaId);
      used.set(key, (used.get(key) ?? 0n) + (scaledDecimal(line.teadad) ?? 0n));
    }
  }
  return used;
}

/**
 * The quantity of each draft line (`anbarHavaleKalaId`) that local slips hold and the server's
 * `baghimande` does not yet account for: slips that are "pending" or "error", and "sent" slips
 * whose acceptance reached the device after their draft was pulled. "dropped" slips never count.
 */
export function ghabzUsedQty(slips: readonly Ghabz[], drafts: readonly HavaleBaz[]): Map<string, number> {
  const result = new Map<string, number>();
  for (const [key, scaled] of ghabzUsedScaled(slips, drafts)) result.set(key, unscaledNumber(scaled));
  return result;
}
