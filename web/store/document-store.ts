// Documents recorded on the device: their reads and their plain writes.
import type {
  AuditEvent,
  CardTxn,
  CardTxnStatus,
  Ghabz,
  Hazine,
  HeldOrder,
  JabejaeiVajh,
  PishFaktor,
  Sale,
  Shift,
  TableOrder,
} from './document-records';
import { DEVICE_META_KEY, defaultDeviceMeta, type DeviceMeta, type MetaRow } from './device-meta';
import { OutboxStore } from './outbox-store';
import { readReferenceRecord } from './reference-reading';
import type { Customer, CustomerMande } from './reference-records';
import { nowIso, type IsoTime, type ServerId } from './values';
import { forAdd, requested, type Patch } from './store-base';
import { uuid7Time } from './uuid7';

/** A party and what its balance is made of. */
export interface PartyRecords {
  party: Customer | undefined;
  /** The server id given, else the found party's; null when neither is known. */
  serverId: ServerId | null;
  /** The party's stored balance, when its server id is known. */
  mande: CustomerMande | undefined;
  meta: DeviceMeta;
  /** The documents that name the party: by its server id, by the `clientUuid` given, or by its own. */
  sales: Sale[];
  hazine: Hazine[];
}

const blank = (value: string | number | null | undefined): boolean => value === null || value === undefined || value === '';

/**
 * The index keys of a server id. Ids are kept as text, but a document may hold one as the JSON
 * number the server sent; such a document names the same party and is read too.
 */
function serverIdKeys(id: ServerId): (string | number)[] {
  const text = String(id);
  const n = Number(text);
  return /^-?[1-9][0-9]*$|^0$/.test(text) && Number.isSafeInteger(n) ? [text, n] : [text];
}

/** The records of several reads, each once, lowest id first. */
function onceEach<T extends { id?: number }>(lists: T[][]): T[] {
  const found = new Map<number, T>();
  for (const doc of lists.flat()) found.set(doc.id!, doc);
  return [...found.values()].sort((a, b) => a.id! - b.id!);
}

/** The sales and money documents naming one of the ids or `clientUuid`s, one exact read per key. */
function namingDocuments(tx: IDBTransaction, ids: readonly (string | number)[], uuids: readonly string[]): Promise<[Sale[], Hazine[]]> {
  const naming = <T extends { id?: number }>(store: string) =>
    Promise.all([
      ...ids.map((id) => requested<T[]>(tx.objectStore(store).index('customerId').getAll(id))),
      ...uuids.map((uuid) => requested<T[]>(tx.objectStore(store).index('customerClientUuid').getAll(uuid))),
    ]).then((lists) => onceEach(lists));
  return Promise.all([naming<Sale>('sale'), naming<Hazine>('hazine')]);
}

const PARTY_STORES = ['customer', 'customerMande', 'meta', 'sale', 'hazine'];

/** How far back before a cart line's own time a sale holding it may be dated. */
const SET_BACK_ROOM_MS = 60 * 60 * 1000;

/** What else a cart's move writes: the cart tabs (an ordinary cart) or the table's order. */
export interface CartPlaceWrite {
  meta?: Pick<Partial<DeviceMeta>, 'cartTabs' | 'activeCartTabId'>;
  tableOrder?: TableOrder;
}

export class DocumentStore extends OutboxStore {
  // Reads

  allTableOrders(): Promise<TableOrder[]> {
    return this.db.tableOrder.toArray();
  }
  getSale(id: number | null | undefined): Promise<Sale | undefined> {
    return this.getByKey(this.db.sale, id);
  }

  getSaleByClientUuid(uuid: string): Promise<Sale | undefined> {
    return this.firstBy(this.db.sale, 'clientUuid', uuid);
  }
  getPishFaktorByClientUuid(uuid: string): Promise<PishFaktor | undefined> {
    return this.firstBy(this.db.pishFaktor, 'clientUuid', uuid);
  }
  getGhabzByClientUuid(uuid: string): Promise<Ghabz | undefined> {
    return this.firstBy(this.db.ghabz, 'clientUuid', uuid);
  }
  getShiftByClientUuid(uuid: string): Promise<Shift | undefined> {
    return this.firstBy(this.db.shift, 'clientUuid', uuid);
  }
  getTableOrderByMiz(name: string): Promise<TableOrder | undefined> {
    return this.firstBy(this.db.tableOrder, 'mizName', name);
  }

  /**
   * Of the cart lines named, those a stored sale holds, other than the sale `exceptSaleId` (the
   * provisional sale a tab edits, whose lines the tab holds as its own). A line is made before any
   * sale that holds it, so only the sales dated from the oldest line on are read, with an hour's
   * room for a clock that was set back; a line whose identity tells no time has every sale read.
   */
  async soldLineUuids(lineUuids: readonly string[], exceptSaleId: number | null = null): Promise<Set<string>> {
    const sold = new Set<string>();
    if (lineUuids.length === 0) return sold;
    const wanted = new Set(lineUuids);
    const times = lineUuids.map(uuid7Time);
    const oldest = times.includes(null) ? null : Math.min(...(times as number[])) - SET_BACK_ROOM_MS;
    const since = oldest === null ? '' : new Date(Math.max(0, oldest)).toISOString();
    await this.db.sale
      .where('tarikh')
      .aboveOrEqual(since)
      .each((sale) => {
        if (sale.id === exceptSaleId) return;
        for (const line of sale.kalaList ?? []) if (wanted.has(line.clientUuid)) sold.add(line.clientUuid);
      });
    return sold;
  }

  /** Latest `tarikh` first, equal times by higher id; records without `tarikh` are not listed. */
  allSales(): Promise<Sale[]> {
    return this.db.sale.orderBy('tarikh').reverse().toArray();
  }
  /** The newest `limit` sales in the order of `allSales`: what a list shows before the rest is read. */
  recentSales(limit: number): Promise<Sale[]> {
    return this.db.sale.orderBy('tarikh').reverse().limit(limit).toArray();
  }
  /** The returns of one sale (whatever their state), through the index of the sale they return. */
  returnsOfSale(clientUuid: string): Promise<Sale[]> {
    return this.db.sale
      .where('aslClientUuid')
      .equals(clientUuid)
      .filter((sale) => sale.noe === 'bargasht')
      .toArray();
  }
  /**
   * The party named by its server id or else by its `clientUuid`, its stored balance, the device
   * record and the documents that name the party, read through the party indexes in one
   * transaction. A pulled party's `clientUuid` is its server id, so documents naming that are read
   * at once too and kept only when it is the party's own; a second read asks for what only the
   * party's record tells (the server id of a party given by `clientUuid`, an own `clientUuid` that
   * differs from its id).
   */
  async partyRecords(customerId: ServerId | null | undefined, customerClientUuid: string | null | undefined): Promise<PartyRecords> {
    const givenId = blank(customerId) ? null : String(customerId);
    const givenUuid = blank(customerClientUuid) ? null : customerClientUuid!;
    if (givenId === null && givenUuid === null) {
      return { party: undefined, serverId: null, mande: undefined, meta: await this.getMeta(), sales: [], hazine: [] };
    }
    const firstUuids = [...new Set([givenUuid, givenId].filter((uuid): uuid is string => uuid !== null))];
    const [party, storedOfGiven, metaRow, [firstSales, firstHazine]] = await this.nativeRead(PARTY_STORES, (tx) =>
      Promise.all([
        requested<Customer | undefined>(
          givenId !== null ? tx.objectStore('customer').index('id').get(givenId) : tx.objectStore('customer').get(givenUuid!),
        ),
        givenId !== null ? requested<CustomerMande | undefined>(tx.objectStore('customerMande').get(givenId)) : undefined,
        requested<MetaRow | undefined>(tx.objectStore('meta').get(DEVICE_META_KEY)),
        namingDocuments(tx, givenId === null ? [] : serverIdKeys(givenId), firstUuids),
      ]),
    );
    const serverId = givenId ?? (blank(party?.id) ? null : String(party!.id));
    const partyUuid = blank(party?.clientUuid) ? null : party!.clientUuid;
    const laterIds = givenId === null && serverId !== null ? serverIdKeys(serverId) : [];
    const laterUuids = partyUuid !== null && !firstUuids.includes(partyUuid) ? [partyUuid] : [];
    const later =
      laterIds.length > 0 || laterUuids.length > 0
        ? await this.nativeRead(PARTY_STORES, (tx) =>
            Promise.all([
              laterIds.length > 0 ? requested<CustomerMande | undefined>(tx.objectStore('customerMande').get(serverId!)) : undefined,
              namingDocuments(tx, laterIds, laterUuids),
            ]),
          )
        : null;
    const names = (doc: { customerId: ServerId | null; customerClientUuid: string | null }): boolean =>
      (serverId !== null && !blank(doc.customerId) && String(doc.customerId) === serverId) ||
      (doc.customerClientUuid != null && (doc.customerClientUuid === givenUuid || doc.customerClientUuid === partyUuid));
    const mande = givenId !== null ? storedOfGiven : later?.[0];
    return {
      // As every read of reference records does: a party or balance that cannot be read is none.
      party: party === undefined ? undefined : (readReferenceRecord<Customer>('customer', party) ?? undefined),
      serverId,
      mande: mande === undefined ? undefined : (readReferenceRecord<CustomerMande>('customerMande', mande) ?? undefined),
      meta: metaRow ? metaRow.value : defaultDeviceMeta(),
      sales: onceEach([firstSales, later?.[1][0] ?? []]).filter(names),
      hazine: onceEach([firstHazine, later?.[1][1] ?? []]).filter(names),
    };
  }
  /** Sales whose `tarikh` lies in [from, to), through the `tarikh` index; earliest first. */
  salesBetween(from: IsoTime, to: IsoTime): Promise<Sale[]> {
    return this.db.sale.where('tarikh').between(from, to, true, false).toArray();
  }
  /** The sales, money documents and cash movements stamped with one shift, through their indexes. */
  salesOfShift(shiftClientUuid: string): Promise<Sale[]> {
    return this.db.sale.where('shiftClientUuid').equals(shiftClientUuid).toArray();
  }
  hazineOfShift(shiftClientUuid: string): Promise<Hazine[]> {
    return this.db.hazine.where('shiftClientUuid').equals(shiftClientUuid).toArray();
  }
  jabejaeiOfShift(shiftClientUuid: string): Promise<JabejaeiVajh[]> {
    return this.db.jabejaeiVajh.where('shiftClientUuid').equals(shiftClientUuid).toArray();
  }
  allHazine(): Promise<Hazine[]> {
    return this.db.hazine.orderBy('tarikh').reverse().toArray();
  }
  allPishFaktor(): Promise<PishFaktor[]> {
    return this.db.pishFaktor.orderBy('tarikh').reverse().toArray();
  }
  allHeldOrders(): Promise<HeldOrder[]> {
    return this.db.heldOrder.orderBy('createdAt').reverse().toArray();
  }

  /** Highest id first. */
  allGhabz(): Promise<Ghabz[]> {
    return this.db.ghabz.reverse().toArray();
  }
  allShifts(): Promise<Shift[]> {
    return this.db.shift.reverse().toArray();
  }
  allJabejaei(): Promise<JabejaeiVajh[]> {
    return this.db.jabejaeiVajh.reverse().toArray();
  }
  allCardTxn(): Promise<CardTxn[]> {
    return this.db.cardTxn.reverse().toArray();
  }
  /** The newest `limit` card attempts, highest id first. */
  recentCardTxn(limit: number): Promise<CardTxn[]> {
    return this.db.cardTxn.reverse().limit(limit).toArray();
  }
  /** Every card attempt in one of the statuses, read through the status index; highest id first. */
  async cardTxnByStatus(statuses: readonly CardTxnStatus[]): Promise<CardTxn[]> {
    const found = await this.db.cardTxn.where('status').anyOf([...statuses]).toArray();
    return found.sort((a, b) => (b.id ?? 0) - (a.id ?? 0));
  }
  /**
   * The sales with a payment row charged under one of the attempts. No index holds the rows'
   * attempts, so every sale is read; callers ask only when a paid attempt lacks its sale.
   */
  salesPaidWithCardTxn(clientUuids: readonly string[]): Promise<Sale[]> {
    const wanted = new Set(clientUuids);
    if (wanted.size === 0) return Promise.resolve([]);
    return this.db.sale
      .filter((sale) => (sale.pardakhtList ?? []).some((p) => !!p.cardTxnClientUuid && wanted.has(p.cardTxnClientUuid)))
      .toArray();
  }
  /** The provisional sales that keep one of the card charges for their settlement (see `Sale.cardCharges`). */
  salesKeepingCardTxns(clientUuids: readonly string[]): Promise<Sale[]> {
    const wanted = new Set(clientUuids);
    return this.db.sale
      .filter((sale) => sale.vaziat === 'movaghat' && (sale.cardCharges ?? []).some((c) => wanted.has(c.clientUuid)))
      .toArray();
  }
  getCardTxnByClientUuid(uuid: string): Promise<CardTxn | undefined> {
    return this.firstBy(this.db.cardTxn, 'clientUuid', uuid);
  }

  /** Nothing for an empty operator id; otherwise the operator's first shift still open. */
  async getOpenShiftForKarbar(karbarId: string | null | undefined): Promise<Shift | undefined> {
    if (!karbarId) return undefined;
    return this.firstBy(this.db.shift, 'karbarId', karbarId, (shift) => shift.closedAt == null);
  }

  // Plain document writes

  saveHazine(record: Hazine): Promise<number> {
    return this.db.hazine.add(forAdd(record));
  }
  saveHeldOrder(record: HeldOrder): Promise<number> {
    return this.db.heldOrder.add(forAdd(record));
  }
  saveShift(record: Shift): Promise<number> {
    return this.db.shift.add(forAdd(record));
  }
  saveJabejaei(record: JabejaeiVajh): Promise<number> {
    return this.db.jabejaeiVajh.add(forAdd(record));
  }
  /** Lowest id first. */
  allAuditEvents(): Promise<AuditEvent[]> {
    return this.db.auditEvent.toArray();
  }
  saveAudit(record: AuditEvent): Promise<number> {
    return this.db.auditEvent.add(forAdd(record));
  }
  saveCardTxn(record: CardTxn): Promise<number> {
    return this.db.cardTxn.add(forAdd(record));
  }
  /** Insert or replace by `id`; an order without one is added and gets one. */
  saveTableOrder(order: TableOrder): Promise<number> {
    return this.db.tableOrder.put(forAdd(order));
  }

  updateSale(id: number, patch: Patch<Sale>): Promise<void> {
    return this.patch(this.db.sale, id, patch);
  }
  updateHazine(id: number, patch: Patch<Hazine>): Promise<void> {
    return this.patch(this.db.hazine, id, patch);
  }
  updatePishFaktor(id: number, patch: Patch<PishFaktor>): Promise<void> {
    return this.patch(this.db.pishFaktor, id, patch);
  }
  updateGhabz(id: number, patch: Patch<Ghabz>): Promise<void> {
    return this.patch(this.db.ghabz, id, patch);
  }
  updateShift(id: number, patch: Patch<Shift>): Promise<void> {
    return this.patch(this.db.shift, id, patch);
  }
  updateJabejaei(id: number, patch: Patch<JabejaeiVajh>): Promise<void> {
    return this.patch(this.db.jabejaeiVajh, id, patch);
  }
  updateCardTxn(id: number, patch: Patch<CardTxn>): Promise<void> {
    return this.patch(this.db.cardTxn, id, patch);
  }
  /** Marks the attempts used by the sale, in one transaction. */
  markCardTxnUsed(clientUuids: readonly string[], saleClientUuid: string): Promise<void> {
    return this.db.transaction('rw', this.db.cardTxn, () => this.markUsed(clientUuids, saleClientUuid, nowIso()));
  }
  /** Inside a transaction that holds the attempts: marks them used by the sale. */
  protected async markUsed(clientUuids: readonly string[], saleClientUuid: string, now: IsoTime): Promise<void> {
    for (const uuid of clientUuids) {
      const txn = await this.firstBy(this.db.cardTxn, 'clientUuid', uuid);
      if (txn?.id != null) await this.db.cardTxn.update(txn.id, { status: 'used', saleClientUuid, updatedAt: now });
    }
  }
  /**
   * Patches the attempt only while its status is one of `statuses`; the check and the write are one
   * transaction, so an answer that arrives after someone else decided the attempt cannot undo it.
   * False when the attempt is missing or has moved on.
   */
  updateCardTxnWhile(id: number, statuses: readonly CardTxnStatus[], patch: Patch<CardTxn>): Promise<boolean> {
    return this.db.transaction('rw', this.db.cardTxn, async () => {
      const current = await this.db.cardTxn.get(id);
      if (!current || !statuses.includes(current.status)) return false;
      await this.patch(this.db.cardTxn, id, patch);
      return true;
    });
  }
  deleteSale(id: number): Promise<void> {
    return this.db.sale.delete(id);
  }
  deleteHeldOrder(id: number): Promise<void> {
    return this.db.heldOrder.delete(id);
  }
  deleteTableOrder(id: number): Promise<void> {
    return this.db.tableOrder.delete(id);
  }

  /**
   * Holds a cart: the held record takes the card order reference of the cart key it leaves, which
   * the key loses, and the place the cart left is written as it is now, all in one transaction, so
   * no copy of the cart is ever stored apart from its reference. Gives the held record's id and the
   * table order's when one was written.
   */
  holdCart(held: HeldOrder, cartKey: string, place: CartPlaceWrite = {}): Promise<{ heldId: number; tableOrderId: number | null }> {
    return this.db.transaction('rw', [this.db.heldOrder, this.db.meta, this.db.tableOrder], async () => {
      const { before, tableOrderId } = await this.writeCartPlace(cartKey, null, place);
      const heldId = await this.db.heldOrder.add(forAdd({ ...held, cardOrderRef: before }));
      return { heldId, tableOrderId };
    });
  }

  /**
   * Takes a held cart back into the place it is restored into (written with it) and hands its card
   * order reference to that cart key (none when it had none), deleting the held record, in one
   * transaction. Null when the held record is gone (restored or removed elsewhere): nothing is
   * written then.
   */
  restoreHeldCart(heldId: number, cartKey: string, place: CartPlaceWrite = {}): Promise<{ tableOrderId: number | null } | null> {
    return this.db.transaction('rw', [this.db.heldOrder, this.db.meta, this.db.tableOrder], async () => {
      const held = await this.db.heldOrder.get(heldId);
      if (!held) return null;
      const { tableOrderId } = await this.writeCartPlace(cartKey, held.cardOrderRef ?? null, place);
      await this.db.heldOrder.delete(heldId);
      return { tableOrderId };
    });
  }

  /**
   * Inside a hold's or a restore's transaction: gives the cart key the card order reference `ref`
   * (none when null) and writes the place with it. Answers the key's reference before, and the
   * table order's id when one was written.
   */
  private async writeCartPlace(
    cartKey: string,
    ref: string | null,
    place: CartPlaceWrite,
  ): Promise<{ before: string | null; tableOrderId: number | null }> {
    const value = (await this.readMetaRow())?.value ?? defaultDeviceMeta();
    const refs = { ...(value.cardOrderRefs ?? {}) };
    const before = refs[cartKey] ?? null;
    if (ref) refs[cartKey] = ref;
    else delete refs[cartKey];
    await this.db.meta.put({ key: DEVICE_META_KEY, value: { ...value, ...place.meta, cardOrderRefs: refs } });
    const tableOrderId = place.tableOrder ? await this.db.tableOrder.put(forAdd(place.tableOrder)) : null;
    return { before, tableOrderId };
  }
}
