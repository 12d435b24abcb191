/**
 * One push batch: choose the rows, send them in one request and apply the server's verdict on
 * each row and its document. The lock, the follow-up and the retry timer belong to the caller.
 */
import type { OutboxRow, PosStore } from '../store';
import { errorBodyFailure } from './device-api-failure';
import type { DeviceApiService, PushResult } from './device-api.service';
import { isDue, pushBodyOf, sortByRank } from './outbox-payloads';
import { SyncError } from './sync-failure';

export const PUSH_BATCH_SIZE = 50;
export const UNKNOWN_REJECTION = 'خطای نامشخص';
export const UNREADABLE_PUSH_ANSWER = 'پاسخ سرور به ارسال اسناد قابل خواندن نیست.';

export type BatchOutcome =
  | { kind: 'empty' }
  /** The device token changed while the request ran; nothing was applied. */
  | { kind: 'stale' }
  | { kind: 'answered'; token: string; answeredPending: boolean; ghabzSent: boolean };

export interface BatchDeps {
  store: PosStore;
  api: Pick<DeviceApiService, 'push'>;
  deviceToken(): string | null;
  nowMs(): number;
}

/**
 * The batch: every pending row, then every rejected row that is due, both in outbox order, at
 * most 50; then sorted by rank so that open shifts precede closed ones and sales precede returns.
 */
export function chooseBatch(rows: readonly OutboxRow[], nowMs: number): OutboxRow[] {
  const pending = rows.filter((row) => row.status === 'pending');
  const due = rows.filter((row) => row.status === 'error' && isDue(row, nowMs));
  return sortByRank([...pending, ...due].slice(0, PUSH_BATCH_SIZE));
}

function resultsOf(answer: unknown): PushResult[] {
  const refused = errorBodyFailure(answer, 'results');
  if (refused) throw refused;
  if (answer === null || answer === undefined) return [];
  if (typeof answer !== 'object') throw new SyncError(UNREADABLE_PUSH_ANSWER);
  const results = (answer as { results?: unknown }).results;
  if (results === undefined || results === null) return [];
  if (!Array.isArray(results)) throw new SyncError(UNREADABLE_PUSH_ANSWER);
  return results.filter(
    (entry): entry is PushResult =>
      typeof entry === 'object' && entry !== null && typeof entry.clientUuid === 'string' && typeof entry.kind === 'string',
  );
}

/** Sends one batch and applies its answer; a failed request or write rejects, leaving unreached rows as they were. */
export async function pushBatch(deps: BatchDeps): Promise<BatchOutcome> {
  const { store } = deps;
  const batch = chooseBatch(await store.unsentOutbox(), deps.nowMs());
  if (batch.length === 0) return { kind: 'empty' };

  const token = deps.deviceToken();
  const answer = await deps.api.push(pushBodyOf(batch));
  if (!token || deps.deviceToken() !== token) return { kind: 'stale' };

  let answeredPending = false;
  let ghabzSent = false;
  for (const entry of resultsOf(answer)) {
    const row = batch.find((r) => r.clientUuid === entry.clientUuid && r.kind === entry.kind);
    if (!row?.id) continue;
    const updatedAt = new Date(deps.nowMs()).toISOString();
    let applied: boolean;
    if (entry.status === 'ok' || entry.status === 'duplicate') {
      applied = await store.applyRowVerdict(
        row,
        { status: 'sent', message: entry.message ?? null, updatedAt },
        { kind: 'sent', serverId: entry.serverId, havaleMode: entry.havaleMode },
      );
      if (applied && row.kind === 'ghabz') ghabzSent = true;
    } else {
      const message = entry.message ? String(entry.message) : UNKNOWN_REJECTION;
      applied = await store.applyRowVerdict(
        row,
        { status: 'error', message, attempts: (row.attempts || 0) + 1, updatedAt },
        { kind: 'error', message },
      );
    }
    // A row changed while it travelled is pending again, so it goes with the next batch at once.
    if (row.status === 'pending' || !applied) answeredPending = true;
  }
  return { kind: 'answered', token, answeredPending, ghabzSent };
}
