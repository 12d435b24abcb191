/**
 * The document behind an outbox row follows the row: sent with the server's id, in error with
 * its message, or dropped when a manager removed the row. A document that cannot be found is
 * skipped; voids and audit events have none.
 */
import { idText, type OutboxRow, type PosStore, type ServerId, type SyncStatus } from '../store';

export interface SentVerdict {
  serverId?: ServerId | number | null;
  havaleMode?: string | null;
}

type Patchable = { id?: number; clientUuid: string };

interface DocumentAccess {
  find(store: PosStore, clientUuid: string): Promise<Patchable | undefined>;
  update(store: PosStore, id: number, patch: Record<string, unknown>): Promise<void>;
  /** Cash movements carry no server id. */
  hasServerId: boolean;
}

const byUuid =
  <T extends Patchable>(all: (store: PosStore) => Promise<T[]>) =>
  async (store: PosStore, clientUuid: string) =>
    (await all(store)).find((doc) => doc.clientUuid === clientUuid);

const DOCUMENTS: Partial<Record<OutboxRow['kind'], DocumentAccess>> = {
  faktor: {
    find: (store, uuid) => store.getSaleByClientUuid(uuid),
    update: (store, id, patch) => store.updateSale(id, patch),
    hasServerId: true,
  },
  hazine: {
    find: byUuid((store) => store.allHazine()),
    update: (store, id, patch) => store.updateHazine(id, patch),
    hasServerId: true,
  },
  shift: {
    find: (store, uuid) => store.getShiftByClientUuid(uuid),
    update: (store, id, patch) => store.updateShift(id, patch),
    hasServerId: true,
  },
  pishFaktor: {
    find: (store, uuid) => store.getPishFaktorByClientUuid(uuid),
    update: (store, id, patch) => store.updatePishFaktor(id, patch),
    hasServerId: true,
  },
  ghabz: {
    find: (store, uuid) => store.getGhabzByClientUuid(uuid),
    update: (store, id, patch) => store.updateGhabz(id, patch),
    hasServerId: true,
  },
  jabejaei: {
    find: byUuid((store) => store.allJabejaei()),
    update: (store, id, patch) => store.updateJabejaei(id, patch),
    hasServerId: false,
  },
};

async function patchDocument(store: PosStore, row: OutboxRow, patch: (access: DocumentAccess) => Record<string, unknown>) {
  const access = DOCUMENTS[row.kind];
  if (!access) return;
  const doc = await access.find(store, row.clientUuid);
  if (doc?.id === undefined) return;
  await access.update(store, doc.id, patch(access));
}

export async function markDocumentSent(store: PosStore, row: OutboxRow, verdict: SentVerdict): Promise<void> {
  if (row.kind === 'customer') return acceptParty(store, row.clientUuid, idText(verdict.serverId ?? null));
  await patchDocument(store, row, (access) => {
    const patch: Record<string, unknown> = { syncStatus: 'sent' satisfies SyncStatus, serverMessage: null };
    if (access.hasServerId) patch['serverId'] = idText(verdict.serverId ?? null);
    if (row.kind === 'faktor' && verdict.havaleMode) patch['havaleMode'] = verdict.havaleMode;
    return patch;
  });
}

export async function markDocumentError(store: PosStore, row: OutboxRow, message: string): Promise<void> {
  await patchDocument(store, row, () => ({ syncStatus: 'error' satisfies SyncStatus, serverMessage: message }));
}

/** The row was removed by a manager: the document never travels again. */
export async function markDocumentDropped(store: PosStore, row: OutboxRow): Promise<void> {
  if (row.kind === 'customer') {
    const party = await store.getCustomerByClientUuid(row.clientUuid);
    if (party && party.isLocalOnly && (party.id === null || party.id === '')) {
      await store.putCustomer([{ ...party, deleted: true }]);
    }
    return;
  }
  await patchDocument(store, row, () => ({ syncStatus: 'dropped' satisfies SyncStatus, serverMessage: row.message }));
}

/**
 * The server accepted a party made on the device: it takes the server's id, and the marketer
 * orders, sales and money documents that name it by `clientUuid` take that id too. Queued
 * payloads are not rewritten; the server resolves them by `customerClientUuid`.
 */
async function acceptParty(store: PosStore, clientUuid: string, serverId: ServerId | null): Promise<void> {
  const party = await store.getCustomerByClientUuid(clientUuid);
  if (party) await store.saveLocalCustomer({ ...party, id: serverId ?? party.id, isLocalOnly: false });
  if (serverId === null) return;
  const names = (doc: { customerClientUuid: string | null; customerId: ServerId | null }) =>
    doc.customerClientUuid === clientUuid && doc.customerId !== serverId;
  for (const order of (await store.allPishFaktor()).filter(names)) await store.updatePishFaktor(order.id!, { customerId: serverId });
  for (const sale of (await store.allSales()).filter(names)) await store.updateSale(sale.id!, { customerId: serverId });
  for (const doc of (await store.allHazine()).filter(names)) await store.updateHazine(doc.id!, { customerId: serverId });
}
