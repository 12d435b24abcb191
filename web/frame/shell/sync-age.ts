import { toFa } from '../../text';

export const NEVER_SYNCED = 'هنوز همگام نشده';
/** A waiting outbox row older than this marks the sync state as stale. */
export const STALE_AFTER_MS = 600_000;

/** How long ago the time was, in whole minutes, hours or days. */
export function formatSyncAge(time: string, now: number): string {
  const minutes = Math.floor((now - Date.parse(time)) / 60_000);
  if (!(minutes >= 1)) return 'اکنون';
  if (minutes < 60) return `${toFa(minutes)} دقیقه پیش`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${toFa(hours)} ساعت پیش`;
  return `${toFa(Math.floor(hours / 24))} روز پیش`;
}

export function lastSyncLabel(lastSyncAt: string | null, now: number): string {
  return lastSyncAt === null ? NEVER_SYNCED : formatSyncAge(lastSyncAt, now);
}

/** Stale when the oldest waiting row is more than ten minutes old. */
export function isSyncStale(oldestPendingAt: string | null, now: number): boolean {
  return oldestPendingAt !== null && now - Date.parse(oldestPendingAt) > STALE_AFTER_MS;
}
