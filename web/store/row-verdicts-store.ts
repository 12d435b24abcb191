// What the server's verdict on an outbox row, or a manager's removal of it, does to the row and to
// the document behind it: both change in one transaction, or neither does.
import type { Table } from 'dexie';

import type { OutboxRow } from './document-records';
import { DocumentRowsStore } from './document-rows-store';
import type { Customer } from './reference-records';
import { patchFields, type Patch } from './store-base';
import { idText, nowIso, type ServerId, type SyncStatus } from './values';

/** How the document behind a row follows the row. */
export type DocumentVerdict =
  | { kind: 'sent'; serverId?: ServerId | number | null; havaleMode?: string | null }
  | { kind: 'error'; message: string }
  | { kind: 'dropped'; message: string | null };

/** A removal checked under the transaction: the refusal, or null once the row is gone. */
export type RemovalCheck = (row: OutboxRow | undefined, unsent: readonly OutboxRow[]) => string | null;

type Patchable = { id?: number; clientUuid: string };

/** Whether the stored row is still the one that was sent: a newer state must travel next round. */
function unchanged(stored: OutboxRow, sent: OutboxRow): boolean {
  return stored.updatedAt === sent.updatedAt && JSON.stringify(stored.payload) === JSON.stringify(sent.payload);
}

export class RowVerdictsStore extends DocumentRowsStore {
  /** The document store of each kind of row; voids and audit events have none. */
  private documentTable(kind: OutboxRow['kind']): { table: Table<Patchable, number>; hasServerId: boolean } | null {
    const db = this.db;
    const tables: Partial<Record<OutboxRow['kind'], [Table<any, number>, boolean]>> = {
      faktor: [db.sale, true],
      hazine: [db.hazine, true],
      shift: [db.shift, true],
      pishFaktor: [db.pishFaktor, true],
      ghabz: [db.ghabz, true],
      // Cash movements carry no server id.
      jabejaei: [db.jabejaeiVajh, false],
    };
    const entry = tables[kind];
    return entry ? { table: entry[0], hasServerId: entry[1] } : null;
  }

  /** Every store a verdict may touch. */
  private get verdictTables(): Table<any, any>[] {
    const db = this.db;
    return [db.outbox, db.sale, db.hazine, db.shift, db.pishFaktor, db.ghabz, db.jabejaeiVajh, db.customer];
  }

  /**
   * Applies the server's answer on a sent row: the row takes the patch and its document follows,
   * in one transaction. Nothing changes, and the answer is false, when the row is gone or was
   * changed after it was sent (say, a shift closed while its opening travelled): that row is
   * still to be sent.
   */
  async applyRowVerdict(sent: OutboxRow, rowPatch: Patch<OutboxRow>, verdict: DocumentVerdict): Promise<boolean> {
    if (sent.id === undefined) return false;
    return this.db.transaction('rw', this.verdictTables, async () => {
      const stored = await this.db.outbox.get(sent.id!);
      if (!stored || !unchanged(stored, sent)) return false;
      await this.db.outbox.update(sent.id!, patchFields(rowPatch));
      await this.followRow(stored, verdict);
      return true;
    });
  }

  /**
   * Removes a row with its document marked dropped, in one transaction, after the check passes
   * on the row and the unsent rows as they are inside it. Answers the refusal, or null.
   */
  async removeOutboxDropped(id: number, check: RemovalCheck): Promise<string | null> {
    return this.db.transaction('rw', this.verdictTables, async () => {
      const row = await this.db.outbox.get(id);
      const refusal = check(row, await this.unsentOutbox());
      if (refusal !== null || !row) return refusal;
      await this.db.outbox.delete(id);
      await this.followRow(row, { kind: 'dropped', message: row.message });
      return null;
    });
  }

  private async followRow(row: OutboxRow, verdict: DocumentVerdict): Promise<void> {
    if (row.kind === 'customer') return this.followParty(row.clientUuid, verdict);
    const target = this.documentTable(row.kind);
    if (!target) return;
    const doc = await target.table.where('clientUuid').equals(row.clientUuid).first();
    if (doc?.id === undefined) return;
    const patch: Record<string, unknown> = { syncStatus: verdict.kind satisfies SyncStatus };
    if (verdict.kind === 'sent') {
      patch['serverMessage'] = null;
      if (target.hasServerId) patch['serverId'] = idText(verdict.serverId ?? null);
      if (row.kind === 'faktor' && verdict.havaleMode) patch['havaleMode'] = verdict.havaleMode;
      // Only a pull of the drafts asked after this moment is sure to carry the slip.
      if (row.kind === 'ghabz') patch['sentAt'] = nowIso();
    } else {
      patch['serverMessage'] = verdict.message;
    }
    await target.table.update(doc.id, patch);
  }

  /**
   * A party made on the device: accepted, it takes the server's id and so do the marketer orders,
   * sales and money documents that name it by `clientUuid` (found by their index, so the cost does
   * not grow with history); queued payloads are not rewritten, the server resolves them by
   * `customerClientUuid`. Dropped before it ever reached the server, it leaves the party store.
   */
  private async followParty(clientUuid: string, verdict: DocumentVerdict): Promise<void> {
    const db = this.db;
    const party: Customer | undefined = await db.customer.get(clientUuid);
    if (verdict.kind === 'dropped') {
      if (party && party.isLocalOnly && (party.id === null || party.id === '')) await db.customer.delete(clientUuid);
      return;
    }
    if (verdict.kind !== 'sent') return;
    const serverId = idText(verdict.serverId ?? null);
    if (party) await db.customer.put({ ...party, id: serverId ?? party.id, isLocalOnly: false });
    if (serverId === null) return;
    for (const table of [db.pishFaktor, db.sale, db.hazine] as Table<{ id?: number; customerId: ServerId | null }, number>[]) {
      await table
        .where('customerClientUuid')
        .equals(clientUuid)
        .filter((doc) => doc.customerId !== serverId)
        .modify({ customerId: serverId });
    }
  }
}
