/**
 * Value conventions shared by every record and payload of the register.
 *
 * They are plain strings at run time; the aliases only say what a field holds.
 */

/** The server's identity of a record: an opaque string, compared exactly, never parsed. */
export type ServerId = string;

/** Whole rials as a string of decimal digits (a leading "-" only where a value may be negative). */
export type Money = string;

/** A decimal string with at most three decimals. */
export type Quantity = string;

/** ISO-8601 UTC text with milliseconds and the suffix Z (24 characters), compared as text. */
export type IsoTime = string;

/** The send state of a document made on the device. */
export type SyncStatus = 'pending' | 'sent' | 'error' | 'dropped';

/** The current clock time in the form every record uses. */
export function nowIso(): IsoTime {
  return new Date().toISOString();
}

/**
 * Server ids may arrive as JSON numbers; the register keeps them as text so that keys, indexes
 * and comparisons agree whatever form the server used. Null and undefined stay as they are.
 */
export function idText<T extends null | undefined>(value: string | number | T): string | T {
  return value === null || value === undefined ? (value as T) : String(value);
}
