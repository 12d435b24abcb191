export * from './values';
export * from './reference-records';
export * from './document-records';
export * from './device-meta';
export { uuid7, uuid7Time } from './uuid7';
export {
  isTombstone,
  readCompanyRecord,
  readDastgahRecord,
  readReferenceRecord,
  readReferenceRecords,
  unreadableRecordLabel,
} from './reference-reading';
export { openedShift } from './shift-record';
export {
  OPEN_CARD_STATUSES,
  PAID_CARD_STATUSES,
  isOpenCardTxn,
  isPaidUnusedCardTxn,
  isRefusedAfterUseCardTxn,
  cardChargesToSettle,
  unsettledCardCharges,
  type CardChargesToSettle,
  type UnsettledCardCharges,
} from './card-charges';
export { ghabzUsedQty, ghabzUsedScaled, scaledDecimal } from './ghabz-used-qty';
export {
  PosStore,
  POS_STORE,
  GHABZ_DRAFT_NOT_FOUND,
  GHABZ_OVER_REMAINING,
  SHIFT_ALREADY_OPEN,
  type WriteGuard,
  type PartyRecords,
  type ReferenceStoreName,
  type DocumentVerdict,
  type RemovalCheck,
  type SoldCartWrite,
} from './pos-store';
export { POS_DB_NAME } from './pos-db';
