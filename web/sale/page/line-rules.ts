import { quantityText, readQuantity, type CartLine, type LineTotals } from '../../sale-core';
import type { Kala, ServerId } from '../../store';
import { QTY_NOT_POSITIVE_MESSAGE, WHOLE_QTY_MESSAGE, plainQuantity } from '../widgets';

const ONE = 1_000_000n;

export type QtyVerdict = { readonly ok: true; readonly teadad: string } | { readonly ok: false; readonly message: string };

/**
 * A quantity typed into the items table. It is refused when it is not above 0 once written with
 * three decimals (so «0.0004» never becomes a line of 0.000), and when it is not whole for an
 * item that is not weighed.
 */
export function tableQtyVerdict(text: string, vazni: boolean): QtyVerdict {
  const teadad = positiveQuantity(text);
  if (teadad === null) return { ok: false, message: QTY_NOT_POSITIVE_MESSAGE };
  if (!vazni && !teadad.endsWith('.000')) return { ok: false, message: WHOLE_QTY_MESSAGE };
  return { ok: true, teadad };
}

/** The quantity with three decimals when it is above 0 at three decimals, else null. */
export function positiveQuantity(text: string): string | null {
  const scaled = readQuantity(text);
  if (scaled === null || scaled <= 0n) return null;
  const teadad = quantityText(scaled);
  return readQuantity(teadad)! > 0n ? teadad : null;
}

/** The quantity plus (or minus) whole units; an unreadable quantity counts as 0. */
export function stepQuantity(teadad: string, units: 1n | -1n): bigint {
  return (readQuantity(teadad) ?? 0n) + units * ONE;
}

/** Two quantities added exactly, with three decimals; an unreadable second one counts as 1. */
export function raisedQuantity(teadad: string, by: string | null): string {
  const added = by === null ? ONE : (readQuantity(by) ?? ONE);
  return quantityText((readQuantity(teadad) ?? 0n) + added);
}

/** The sum of the lines' quantities, written without trailing zeros ("0" for none). */
export function tedadSum(lines: readonly Pick<CartLine, 'teadad'>[]): string {
  const sum = lines.reduce((total, line) => total + (readQuantity(line.teadad) ?? 0n), 0n);
  return plainQuantity(readQuantity(quantityText(sum))!);
}

/** The lines whose stock-controlled item has less in stock than the line's quantity. */
export function stockWarnings(lines: readonly CartLine[], kalaList: readonly Kala[]): ReadonlySet<string> {
  const byId = kalaIndex(kalaList);
  const warned = new Set<string>();
  for (const line of lines) {
    const kala = byId.get(String(line.kalaId));
    if (!kala?.controlMojodi || kala.mojodi === null || kala.mojodi === undefined) continue;
    const stock = readQuantity(String(kala.mojodi));
    const qty = readQuantity(line.teadad);
    if (stock !== null && qty !== null && qty > stock) warned.add(line.clientUuid);
  }
  return warned;
}

/** The catalogue by item id, compared as text. */
export function kalaIndex(kalaList: readonly Kala[]): ReadonlyMap<string, Kala> {
  return new Map(kalaList.map((k) => [String(k.id), k]));
}

export function findKala(kalaList: readonly Kala[], id: ServerId): Kala | undefined {
  return kalaList.find((k) => String(k.id) === String(id));
}

/** Each line's total in the cart's totals, in line order; "0" where one is missing. */
export function lineTotalsList(lineCount: number, totals: readonly Pick<LineTotals, 'total'>[]): string[] {
  return Array.from({ length: lineCount }, (_, i) => String(totals[i]?.total ?? '0'));
}
