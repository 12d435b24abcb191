/**
 * Small record builders for tests of the store and of the code that uses it. Each gives a
 * complete record with neutral values; pass the fields a test cares about.
 */
import { afterEach, beforeEach } from 'vitest';

import type { CardTxn, Ghabz, Hazine, JabejaeiVajh, OutboxKind, OutboxRow, PishFaktor, Sale, Shift } from '../document-records';
import { PosStore } from '../pos-store';
import type { Customer, HavaleBaz, Kala } from '../reference-records';
import { openedShift } from '../shift-record';
import { uuid7 } from '../uuid7';

const T0 = '2026-01-01T08:00:00.000Z';

/** A store on a database of its own, so tests never share state; `dispose` removes it. */
export function makeTestStore(): { store: PosStore; name: string; dispose: () => Promise<void> } {
  const name = `pos-test-${uuid7()}`;
  const store = new PosStore(name);
  return {
    store,
    name,
    dispose: async () => {
      store.close();
      await new Promise<void>((resolve) => {
        const request = indexedDB.deleteDatabase(name);
        request.onsuccess = request.onerror = request.onblocked = () => resolve();
      });
    },
  };
}

/**
 * Gives each test of the calling suite a fresh, initialised store on its own database and
 * removes the database afterwards. Read the store through the returned function.
 */
export function useTestStore(): () => PosStore {
  let current: ReturnType<typeof makeTestStore> | null = null;
  beforeEach(async () => {
    current = makeTestStore();
    await current.store.init();
  });
  afterEach(async () => {
    await current?.dispose();
    current = null;
  });
  return () => current!.store;
}

export function makeSale(fields: Partial<Sale> = {}): Sale {
  return {
    clientUuid: uuid7(),
    shomareDastgah: 'D1-000001',
    tarikh: T0,
    noe: 'forosh',
    vaziat: 'ghatei',
    aslClientUuid: null,
    karbarId: 'k1',
    customerId: null,
    customerClientUuid: null,
    mizName: null,
    kalaList: [],
    pardakhtList: [],
    takhfif: '0',
    tozihat: '',
    mablaghKolBedoneTakhfif: '1000',
    maliat: '0',
    mablaghKol: '1000',
    mojodiManfi: false,
    syncStatus: 'pending',
    serverMessage: null,
    serverId: null,
    createdAt: T0,
    shiftClientUuid: null,
    ...fields,
  };
}

export function makeOutboxRow(kind: OutboxKind, clientUuid: string, fields: Partial<OutboxRow> = {}): OutboxRow {
  return {
    kind,
    clientUuid,
    payload: { clientUuid },
    status: 'pending',
    message: null,
    attempts: 0,
    createdAt: T0,
    updatedAt: T0,
    ...fields,
  };
}

export function makePishFaktor(fields: Partial<PishFaktor> = {}): PishFaktor {
  return {
    clientUuid: uuid7(),
    karbarId: 'k1',
    customerId: 'c1',
    customerClientUuid: 'c1',
    tarikh: T0,
    tozihat: '',
    kalaList: [],
    syncStatus: 'pending',
    serverMessage: null,
    serverId: null,
    createdAt: T0,
    ...fields,
  };
}

export function makeHazine(fields: Partial<Hazine> = {}): Hazine {
  return {
    clientUuid: uuid7(),
    type: 'daryaft',
    customerId: null,
    customerClientUuid: null,
    karbarId: 'k1',
    noe: 'naghd',
    posDeviceId: null,
    mablagh: '1000',
    tarikh: T0,
    tozihat: '',
    syncStatus: 'pending',
    serverMessage: null,
    serverId: null,
    createdAt: T0,
    shiftClientUuid: null,
    ...fields,
  };
}

export function makeJabejaei(fields: Partial<JabejaeiVajh> = {}): JabejaeiVajh {
  return {
    clientUuid: uuid7(),
    shiftClientUuid: null,
    karbarId: 'k1',
    noe: 'vorood',
    mablagh: '1000',
    elat: '',
    tarikh: T0,
    syncStatus: 'pending',
    serverMessage: null,
    createdAt: T0,
    ...fields,
  };
}

export function makeShift(fields: Partial<Shift> = {}): Shift {
  return { ...openedShift(uuid7(), 'k1', '0', T0), ...fields };
}

export function makeCardTxn(fields: Partial<CardTxn> = {}): CardTxn {
  return {
    clientUuid: uuid7(),
    orderRef: 'o1',
    posDeviceId: 'p1',
    amount: '10000',
    status: 'approved',
    message: null,
    providerCode: null,
    terminalId: null,
    referenceNumber: null,
    traceNumber: null,
    paidAmount: null,
    karbarId: null,
    saleClientUuid: null,
    createdAt: T0,
    updatedAt: T0,
    ...fields,
  };
}

export function makeGhabz(anbarHavaleId: string, lines: [string, string][], fields: Partial<Ghabz> = {}): Ghabz {
  return {
    clientUuid: uuid7(),
    karbarId: 'k1',
    anbarHavaleId,
    tarikhKhorj: T0,
    tahvilGirandeName: '',
    tozihat: '',
    kalaList: lines.map(([anbarHavaleKalaId, teadad]) => ({ anbarHavaleKalaId, teadad })),
    syncStatus: 'pending',
    serverMessage: null,
    serverId: null,
    createdAt: T0,
    ...fields,
  };
}

export function makeHavaleBaz(id: string, lines: [string, string | number][], fields: Partial<HavaleBaz> = {}): HavaleBaz {
  return {
    id,
    shomare: `H-${id}`,
    customerName: 'مشتری',
    kalaList: lines.map(([anbarHavaleKalaId, baghimande]) => ({ anbarHavaleKalaId, name: 'کالا', baghimande })),
    pulledAt: T0,
    ...fields,
  };
}

export function makeKala(id: string, fields: Partial<Kala> = {}): Kala {
  return {
    id,
    code: `C${id}`,
    name: `کالا ${id}`,
    groupId: null,
    barcodes: [],
    sellPrice: '1000',
    vahedName: 'عدد',
    darsadeMaliat: 0,
    vazni: false,
    mojodi: null,
    controlMojodi: false,
    imageUrl: null,
    ...fields,
  };
}

export function makeCustomer(clientUuid: string, fields: Partial<Customer> = {}): Customer {
  return {
    id: clientUuid,
    clientUuid,
    code: null,
    name: 'طرف حساب',
    mobile: '',
    saghfEtebar: null,
    updatedAt: T0,
    isLocalOnly: false,
    ...fields,
  };
}
