const PERSIAN_ZERO = 0x06f0;
const ARABIC_INDIC_ZERO = 0x0660;

/** Writes a number in plain digits, never in exponent form. */
function plainDigits(value: number): string {
  if (!Number.isFinite(value)) return String(value);
  return (Object.is(value, -0) ? 0 : value).toLocaleString('en-US', { useGrouping: false, maximumFractionDigits: 20 });
}

/** The text with every ASCII digit replaced by the Persian digit of the same value. */
export function toFa(value: unknown): string {
  return String(value).replace(/[0-9]/g, (d) => String.fromCharCode(PERSIAN_ZERO + d.charCodeAt(0) - 48));
}

/** The text with Persian and Arabic-Indic digits replaced by ASCII digits; nothing else changes. */
export function normalizeDigits(text: string): string {
  return text.replace(/[\u06f0-\u06f9\u0660-\u0669]/g, (d) => {
    const code = d.charCodeAt(0);
    return String(code - (code >= PERSIAN_ZERO ? PERSIAN_ZERO : ARABIC_INDIC_ZERO));
  });
}

/** An amount in whole rials with thousands separators and Persian digits ("۰" when absent). */
export function formatRial(value: string | number | null | undefined): string {
  if (value === null || value === undefined || value === '') return toFa(0);
  // A record that holds something else than a text or a number where an amount belongs shows
  // what it holds rather than stopping the page that shows it.
  let text = typeof value === 'number' ? plainDigits(value) : String(value);
  const negative = text.startsWith('-');
  if (negative) text = text.slice(1);
  const dot = text.indexOf('.');
  let whole = dot < 0 ? text : text.slice(0, dot);
  if (whole === '') whole = '0';
  const grouped = whole.replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  return (negative ? '-' : '') + toFa(grouped);
}

/** What a money field may hold and still be regrouped: a leading "-", digits, separators and blanks. */
const GROUPABLE = /^-?[\d,\u066c\s]*$/;

/**
 * The text of a money field as the operator types: digits of any kind kept and grouped by
 * thousands in Persian digits, separators and blanks dropped, with a leading "-" kept. A text
 * that holds anything else (a decimal point, a letter, an exponent, a sign inside) is left as it
 * was typed, so the field's reader sees it and refuses it by name instead of its digits running
 * together into another amount ("12.5" never becomes ۱۲۵).
 */
export function formatMoneyInput(value: string | null | undefined): string {
  if (value === null || value === undefined || value === '') return '';
  const normalized = normalizeDigits(value);
  if (!GROUPABLE.test(normalized)) return value;
  const digits = normalized.replace(/[^0-9]/g, '');
  const sign = normalized.startsWith('-') ? '-' : '';
  return digits === '' ? sign : sign + formatRial(digits);
}
