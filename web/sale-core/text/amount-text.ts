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
  let text = typeof value === 'number' ? plainDigits(value) : value;
  const negative = text.startsWith('-');
  if (negative) text = text.slice(1);
  const dot = text.indexOf('.');
  let whole = dot < 0 ? text : text.slice(0, dot);
  if (whole === '') whole = '0';
  const grouped = whole.replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  return (negative ? '-' : '') + toFa(grouped);
}

/**
 * The text of a money field as the operator types: digits of any kind kept, everything else
 * dropped, grouped by thousands in Persian digits, with a leading "-" kept.
 */
export function formatMoneyInput(value: string | null | undefined): string {
  if (value === null || value === undefined || value === '') return '';
  const normalized = normalizeDigits(value);
  const digits = normalized.replace(/[^0-9]/g, '');
  const sign = normalized.startsWith('-') ? '-' : '';
  return digits === '' ? sign : sign + formatRial(digits);
}
