import type { CartLine, Istgah, Kala, ServerId } from '../../../store';

export interface KitchenTicketPlan {
  istgah: Istgah;
  lines: { kalaName: string; teadad: string; vahedName: string }[];
  /** The cart lines this ticket covers, committed as sent once it printed. */
  lineIds: string[];
}

export interface KitchenSendPlan {
  tickets: KitchenTicketPlan[];
  /** Each line's quantity once everything is sent. */
  sentAfter: Record<string, string>;
  /** Lines that need no ticket (nothing new, no group, no station): sent at once. */
  settledIds: string[];
}

/**
 * What each station must cook: per line, its quantity less what was sent before, for the first
 * station (in store key order) that serves the line's group.
 */
export function planKitchenSend(
  lines: readonly CartLine[],
  sentQty: Readonly<Record<string, string>>,
  kalaList: readonly Kala[],
  istgahList: readonly Istgah[],
): KitchenSendPlan {
  const groupOf = new Map<ServerId, ServerId | null>(kalaList.map((k) => [k.id, k.groupId ?? null]));
  const byStation = new Map<Istgah, KitchenTicketPlan>();
  const sentAfter: Record<string, string> = {};
  const settledIds: string[] = [];
  for (const line of lines) {
    sentAfter[line.clientUuid] = line.teadad;
    const delta = Number(line.teadad) - Number(sentQty[line.clientUuid] ?? 0);
    const group = groupOf.get(line.kalaId) ?? null;
    const istgah = delta > 1e-9 && group !== null ? istgahList.find((s) => s.kalaGroupIds.some((g) => String(g) === String(group))) : undefined;
    if (!istgah) {
      settledIds.push(line.clientUuid);
      continue;
    }
    let ticket = byStation.get(istgah);
    if (!ticket) byStation.set(istgah, (ticket = { istgah, lines: [], lineIds: [] }));
    ticket.lines.push({ kalaName: line.kalaName, teadad: delta.toFixed(3), vahedName: line.vahedName });
    ticket.lineIds.push(line.clientUuid);
  }
  return { tickets: [...byStation.values()], sentAfter, settledIds };
}

export const KITCHEN_NOTHING_NEW = 'ردیف تازهای برای ارسال به آشپزخانه نیست.';

/** What the table's bar says once the tickets of these stations have printed. */
export function kitchenSentText(stations: readonly string[]): string {
  return `سفارش برای ${stations.map((name) => `«${name}»`).join('، ')} چاپ شد.`;
}
