// The outbox: the rows that carry what the register recorded to the server.
import Dexie from 'dexie';

import type { OutboxKind, OutboxRow } from './document-records';
import { ReferenceStore } from './reference-store';
import { forAdd, type Patch } from './store-base';

export class OutboxStore extends ReferenceStore {
  /** Earliest `createdAt` first, equal times by lower id. */
  listOutbox(): Promise<OutboxRow[]> {
    return this.db.outbox.orderBy('createdAt').toArray();
  }

  /** One row by its id. */
  getOutbox(id: number): Promise<OutboxRow | undefined> {
    return this.db.outbox.get(id);
  }

  /**
   * The pending and rejected rows in outbox order (earliest `createdAt` first, then lower id),
   * read through the status index: however many sent rows the outbox keeps, they are not read.
   */
  async unsentOutbox(): Promise<OutboxRow[]> {
    const outbox = this.db.outbox;
    const byTime = (status: OutboxRow['status']) =>
      outbox.where('[status+createdAt]').between([status, Dexie.minKey], [status, Dexie.maxKey]).toArray();
    const [pending, errors] = await this.db.transaction('r', outbox, () => Promise.all([byTime('pending'), byTime('error')]));
    return [...pending, ...errors].sort((a, b) => (a.createdAt < b.createdAt ? -1 : a.createdAt > b.createdAt ? 1 : a.id! - b.id!));
  }

  /** The rows the server rejected, in outbox order. */
  errorOutbox(): Promise<OutboxRow[]> {
    return this.db.outbox.where('[status+createdAt]').between(['error', Dexie.minKey], ['error', Dexie.maxKey]).toArray();
  }

  /**
   * The numbers of pending and rejected rows and the oldest `createdAt` among them, read from the
   * indexes alone: a recount after every sale costs the same however many rows were sent.
   */
  async outboxCounts(): Promise<{ pending: number; errors: number; oldestUnsentAt: string | null }> {
    const outbox = this.db.outbox;
    const oldest = async (status: OutboxRow['status']) =>
      ((await outbox.where('[status+createdAt]').between([status, Dexie.minKey], [status, Dexie.maxKey]).first())?.createdAt ?? null);
    return this.db.transaction('r', outbox, async () => {
      const [pending, errors, oldestPending, oldestError] = await Promise.all([
        outbox.where('status').equals('pending').count(),
        outbox.where('status').equals('error').count(),
        oldest('pending'),
        oldest('error'),
      ]);
      const times = [oldestPending, oldestError].filter((t): t is string => t !== null).sort();
      return { pending, errors, oldestUnsentAt: times[0] ?? null };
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
