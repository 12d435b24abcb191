/**
 * What every part of the store shares: the one database connection and the guarded, indexed and
 * patching writes the concerns build on. `PosStore` is the class that callers see.
 *
 * Every read-write transaction is atomic: whatever fails inside one stores nothing of it.
 * Transactions whose stores overlap run one after another, which is what keeps counters unique
 * and every document together with its outbox row.
 */
import type { Table } from 'dexie';

import { DEVICE_META_KEY, type MetaRow } from './device-meta';
import { POS_DB_NAME, PosDb } from './pos-db';

/**
 * Makes a write conditional on the device token: the token is checked inside the write's own
 * transaction, so a wipe or re-activation can never slip between the check and the write. A
 * guarded write that finds another token writes nothing and answers false.
 */
export interface WriteGuard {
  deviceToken: string | null;
}

export type Patch<T> = Partial<Omit<T, 'id'>>;

/** A copy without an `id` that was never given, so the database assigns one. */
export function forAdd<T extends { id?: number }>(record: T): T {
  if (record.id !== undefined && record.id !== null) return { ...record };
  const { id: _unused, ...rest } = record;
  return rest as T;
}

/** A copy of the patch without `id`: a patch never moves a record to another key. */
export function patchFields<T extends object>(patch: T): T {
  const { id: _unused, ...rest } = patch as T & { id?: unknown };
  return rest as T;
}

/** A request of the database itself as a promise. */
export function requested<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

/** Undoes a guarded write that found another device token. */
class TokenChanged extends Error {}

export class StoreBase {
  private database: PosDb | null = null;

  /** Creating the store opens nothing; `init` does. The name is for tests. */
  constructor(private readonly dbName: string = POS_DB_NAME) {}

  protected get db(): PosDb {
    this.database ??= new PosDb(this.dbName);
    return this.database;
  }

  /** Closes the connection (tests, and a wipe that reloads the page). */
  close(): void {
    this.database?.close();
    this.database = null;
  }

  /**
   * Runs `reads` in one read-only transaction of the database itself over the named stores. For a
   * handful of small reads the wrapper's own work per read costs more than the reads; `reads`
   * must ask for everything before it awaits anything else than those requests.
   */
  protected async nativeRead<T>(stores: readonly string[], reads: (tx: IDBTransaction) => Promise<T>): Promise<T> {
    if (!this.db.isOpen()) await this.db.open();
    return reads(this.db.backendDB().transaction(stores, 'readonly'));
  }

  protected async readMetaRow(): Promise<MetaRow | undefined> {
    return this.db.meta.get(DEVICE_META_KEY);
  }

  protected tokenMatches(row: MetaRow | undefined, guard: WriteGuard): boolean {
    return (row?.value.deviceToken ?? null) === guard.deviceToken;
  }

  /** Runs the write in one read-write transaction, first checking the guard's token there. */
  protected async guardedWrite(
    tables: Table<any, any>[],
    guard: WriteGuard | undefined,
    write: () => Promise<unknown>,
  ): Promise<boolean> {
    if (!guard) return this.db.transaction('rw', tables, async () => (await write(), true));
    try {
      return await this.db.transaction('rw', [...tables, this.db.meta], async () => {
        // The token is read alongside the write rather than before it, which saves a round trip
        // per write; a write under another token is undone with its transaction.
        const [row] = await Promise.all([this.readMetaRow(), write()]);
        if (!this.tokenMatches(row, guard)) throw new TokenChanged();
        return true;
      });
    } catch (e) {
      if (e instanceof TokenChanged) return false;
      throw e;
    }
  }

  protected async getByKey<T, K extends string | number>(table: Table<T, K>, key: K | null | undefined): Promise<T | undefined> {
    return key === null || key === undefined ? undefined : table.get(key);
  }

  /** The record with the lowest key among those whose index equals value (and pass the test). */
  protected async firstBy<T>(
    table: Table<T, any>,
    index: string,
    value: string | number | null | undefined,
    test?: (record: T) => boolean,
  ): Promise<T | undefined> {
    if (value === null || value === undefined) return undefined;
    const matches = table.where(index).equals(value);
    return test ? matches.filter(test).first() : matches.first();
  }

  protected async patch<T>(table: Table<T, number>, id: number, patch: object): Promise<void> {
    if (id === null || id === undefined) return;
    await table.update(id, patchFields(patch) as never);
  }
}
