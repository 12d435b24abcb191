import type { HazineNoe } from '../store';
import { formatRial, toFa } from '../text';

export { formatRial, toFa };

/** Makes a text safe inside element content and double-quoted attributes of a printed page. */
export function escapeHtml(text: string): string {
  return text
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;');
}

let dateFormat: Intl.DateTimeFormat | undefined;
let timeFormat: Intl.DateTimeFormat | undefined;

// The register stores ISO 8601 date-times. Other texts are not handed to the engine's own date
// parser, which reads forms such as "1404/01/01" as a Gregorian year and differs between browsers.
const ISO_DATE_TIME =
  /^\d{4}-\d{2}-\d{2}(?:T\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:\d{2})?)?$/;

/**
 * A stored date-time as the register prints it: Solar Hijri date, a space, hour and minute, in
 * the device's time zone. A value that does not read as a date-time comes back as it is, so a
 * damaged record still prints what it holds.
 */
export function formatPrintDateTime(value: string | null | undefined): string {
  if (value === null || value === undefined) return '';
  const date = new Date(value);
  if (!ISO_DATE_TIME.test(value) || Number.isNaN(date.getTime())) return value;
  dateFormat ??= new Intl.DateTimeFormat('fa-IR', {
    calendar: 'persian',
    year: 'numeric',
    month: '2-digit',
    day: '2-digit',
  });
  timeFormat ??= new Intl.DateTimeFormat('fa-IR', { hour: '2-digit', minute: '2-digit' });
  return `${dateFormat.format(date)} ${timeFormat.format(date)}`;
}

export const hazineNoeLabels: Readonly<Record<HazineNoe, string>> = {
  naghd: 'نقد',
  pos: 'پوز',
  havale: 'حواله',
  chek: 'چک',
};

/** The label of a money-document method; a method the register does not know prints as its code. */
export function hazineNoeLabel(noe: string): string {
  return Object.hasOwn(hazineNoeLabels, noe) ? hazineNoeLabels[noe as HazineNoe] : noe;
}

// The digit helpers return text that is not a number unchanged, and several "numbers" on a page
// (order numbers, tracking codes, the server's figures, an unreadable date) come from outside.
// Everything they give is escaped before it joins the page.

/** Escaped text. */
export const text = (value: string | null | undefined): string => escapeHtml(value ?? '');

/** Escaped text with Persian digits. */
export const digits = (value: string | number | null | undefined): string =>
  escapeHtml(toFa(value ?? ''));

/** An escaped amount in whole rials. */
export const rial = (value: string | number | null | undefined): string =>
  escapeHtml(formatRial(value));

/** An escaped date-time in print form with Persian digits. */
export const dateTime = (value: string | null | undefined): string =>
  digits(formatPrintDateTime(value));
