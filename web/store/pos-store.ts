/**
 * `PosStore`: the only code that opens or touches the register's IndexedDB database. One
 * instance lives as long as the page, reached through the token `POS_STORE`. Its operations live
 * by concern, each part building on the one before:
 *   store-base.ts          the connection, guarded writes and indexed lookups
 *   device-store.ts        the device record and the counters
 *   reference-store.ts     the server's reference data, its writers and reads
 *   outbox-store.ts        the outbox rows
 *   document-store.ts      documents: reads and plain writes
 *   document-rows-store.ts documents written together with their outbox rows
 *   row-verdicts-store.ts  a server verdict or a removal applied to a row and its document
 */
import { InjectionToken } from '@angular/core';

import { RowVerdictsStore } from './row-verdicts-store';

export { GHABZ_DRAFT_NOT_FOUND, GHABZ_OVER_REMAINING, SHIFT_ALREADY_OPEN, type SoldCartWrite } from './document-rows-store';
export type { PartyRecords } from './document-store';
export type { ReferenceStoreName } from './reference-records';
export type { DocumentVerdict, RemovalCheck } from './row-verdicts-store';
export type { WriteGuard } from './store-base';

export class PosStore extends RowVerdictsStore {}

/** The one local store of the page. */
export const POS_STORE = new InjectionToken<PosStore>('POS_STORE', {
  providedIn: 'root',
  factory: () => new PosStore(),
});
