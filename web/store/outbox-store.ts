// The outbox: the rows that carry what the register recorded to the server.
import type { OutboxKind, OutboxRow } from './document-records';
import { ReferenceStore } from './reference-store';
import { forAdd, type Patch } from './store-base';

export class OutboxStore extends ReferenceStore {
  /** Earliest `createdAt` first, equal times by lower id. */
  listOutbox(): Promise<OutboxRow[]> {
    return this.db.outbox.orderBy('createdAt').toArray();
  }

  /**
   * The numbers of pending and rejected rows and the oldest `createdAt` among them, read from the
   * indexes alone: a recount after every sale stays cheap however many payloads the outbox holds.
   */
  async outboxCounts(): Promise<{ pending: number; errors: number; oldestUnsentAt: string | null }> {
    const outbox = this.db.outbox;
    return this.db.transaction('r', outbox, async () => {
      const [pendingIds, errorIds, byTime] = await Promise.all([
        outbox.where('status').equals('pending').primaryKeys(),
        outbox.where('status').equals('error').primaryKeys(),
        outbox.orderBy('createdAt').primaryKeys(),
      ]);
      const unsent = new Set<number>([...pendingIds, ...errorIds]);
      const oldest = byTime.find((id) => unsent.has(id));
      return {
        pending: pendingIds.length,
        errors: errorIds.length,
        oldestUnsentAt: oldest === undefined ? null : ((await outbox.get(oldest))?.createdAt ?? null),
      };
    });
  }

  findUnsentOutboxByClientUuid(uuid: string, kind: OutboxKind): Promise<OutboxRow | undefined> {
    return this.firstBy(this.db.outbox, 'clientUuid', uuid, (row) => row.kind === kind && row.status !== 'sent');
  }

  /** The number of rows whose status is not "sent". */
  countUnsentOutbox(): Promise<number> {
    return this.db.transaction('r', this.db.outbox, async () => {
      const [all, sent] = await Promise.all([
        this.db.outbox.count(),
        this.db.outbox.where('status').equals('sent').count(),
      ]);
      return all - sent;
    });
  }

  enqueueOutbox(record: OutboxRow): Promise<number> {
    return this.db.outbox.add(forAdd(record));
  }
  updateOutbox(id: number, patch: Patch<OutboxRow>): Promise<void> {
    return this.patch(this.db.outbox, id, patch);
  }
  removeOutbox(id: number): Promise<void> {
    return this.db.outbox.delete(id);
  }
}
