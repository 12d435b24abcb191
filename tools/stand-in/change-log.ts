// A keyed table whose every change carries a strictly increasing time stamp, so that a device
// can page through "everything changed since T" and never miss or reorder a change.

export type JsonObject = Record<string, unknown>;

/** Issues time stamps that never repeat and never go back, even within one millisecond. */
export class StampClock {
  private last = 0;

  constructor(private readonly now: () => number = Date.now) {}

  /** A stamp for a change: later than every stamp and every answer time given before. */
  change(): string {
    this.last = Math.max(this.now(), this.last + 1);
    return new Date(this.last).toISOString();
  }

  /** The server time of an answer: no change made after it can carry this stamp or an earlier one. */
  answer(): string {
    this.last = Math.max(this.now(), this.last);
    return new Date(this.last).toISOString();
  }

  nowIso(): string {
    return new Date(this.now()).toISOString();
  }

  /** The last stamp given, in epoch milliseconds, for a saved shop. */
  lastStamp(): number {
    return this.last;
  }

  /** Continues after a saved shop's last stamp, so no stamp repeats one given before it was saved. */
  resumeAfter(last: number): void {
    this.last = Math.max(this.last, last);
  }
}

export interface ChangeEntry {
  key: string;
  changedAt: string;
  record: JsonObject;
}

export interface PageAnswer {
  items: JsonObject[];
  nextCursor: string | null;
}

/** Cursor text: where the previous page ended, in (change time, key) order. */
function encodeCursor(changedAt: string, key: string): string {
  return Buffer.from(JSON.stringify([changedAt, key]), 'utf8').toString('base64url');
}

function decodeCursor(cursor: string): [string, string] | null {
  try {
    const value = JSON.parse(Buffer.from(cursor, 'base64url').toString('utf8'));
    if (Array.isArray(value) && typeof value[0] === 'string' && typeof value[1] === 'string') {
      return [value[0], value[1]];
    }
  } catch {
    // fall through: an unreadable cursor is refused by the caller
  }
  return null;
}

export class CursorError extends Error {}

function compare(a: ChangeEntry, t: string, k: string): number {
  if (a.changedAt !== t) return a.changedAt < t ? -1 : 1;
  if (a.key !== k) return a.key < k ? -1 : 1;
  return 0;
}

export class ChangeTable {
  private readonly entries = new Map<string, ChangeEntry>();
  /** The entries in change order, rebuilt after a change when next asked for. */
  private order: ChangeEntry[] | null = null;

  constructor(
    private readonly clock: StampClock,
    private readonly keyField: string = 'id',
  ) {}

  /** Inserts or replaces a record; its `updatedAt` becomes the change stamp. */
  put(record: JsonObject): JsonObject {
    const key = String(record[this.keyField]);
    const changedAt = this.clock.change();
    const stored: JsonObject = { ...record, updatedAt: changedAt };
    delete stored['deleted'];
    this.entries.set(key, { key, changedAt, record: stored });
    this.order = null;
    return stored;
  }

  /** Replaces a record by a tombstone; false when there was nothing to delete. */
  remove(key: string): boolean {
    const entry = this.entries.get(key);
    if (!entry || entry.record['deleted']) return false;
    const changedAt = this.clock.change();
    const tombstone: JsonObject = { [this.keyField]: entry.record[this.keyField], deleted: true, updatedAt: changedAt };
    this.entries.set(key, { key, changedAt, record: tombstone });
    this.order = null;
    return true;
  }

  get(key: string): JsonObject | undefined {
    const record = this.entries.get(key)?.record;
    return record && !record['deleted'] ? record : undefined;
  }

  /** Live records in change order. */
  list(): JsonObject[] {
    return this.sorted()
      .filter((e) => !e.record['deleted'])
      .map((e) => e.record);
  }

  /**
   * One page of changes after `since` (every live record when since is null; tombstones only
   * in incremental pages), continuing after `cursor`.
   */
  page(since: string | null, cursor: string | null, limit: number): PageAnswer {
    let start: [string, string] | null = null;
    if (cursor) {
      start = decodeCursor(cursor);
      if (!start) throw new CursorError('bad cursor');
    }
    const sorted = this.sorted();
    // Skip what lies before the cursor, or at or before since, by a binary search.
    let from = 0;
    let to = sorted.length;
    while (from < to) {
      const mid = (from + to) >> 1;
      const entry = sorted[mid];
      const before =
        (start !== null && compare(entry, start[0], start[1]) <= 0) || (since !== null && entry.changedAt <= since);
      if (before) from = mid + 1;
      else to = mid;
    }
    const picked: ChangeEntry[] = [];
    let more = false;
    for (let i = from; i < sorted.length; i++) {
      const entry = sorted[i];
      if (since !== null && entry.changedAt <= since) continue;
      if (since === null && entry.record['deleted']) continue;
      if (start && compare(entry, start[0], start[1]) <= 0) continue;
      if (picked.length === limit) {
        more = true;
        break;
      }
      picked.push(entry);
    }
    const last = picked[picked.length - 1];
    return {
      items: picked.map((e) => structuredClone(e.record)),
      nextCursor: more && last ? encodeCursor(last.changedAt, last.key) : null,
    };
  }

  /** Every entry, tombstones included, as a saved shop keeps them. */
  dump(): ChangeEntry[] {
    return this.sorted().map((e) => structuredClone(e));
  }

  /** Puts back entries from a saved shop as they were, stamps and tombstones included. */
  restore(entries: ChangeEntry[]): void {
    this.entries.clear();
    for (const e of entries) this.entries.set(e.key, structuredClone(e));
    this.order = null;
  }

  private sorted(): ChangeEntry[] {
    this.order ??= [...this.entries.values()].sort((a, b) => compare(a, b.changedAt, b.key));
    return this.order;
  }
}
