// The balance lines under the party button.
import { formatRial } from '../../text';
import type { MandeBalance } from './mande';

let format: Intl.DateTimeFormat | undefined;

/** A time in the Persian calendar with Persian digits, short date and time; "" when it does not parse. */
export function mandeTime(time: string | null | undefined): string {
  const at = new Date(time ?? '');
  if (Number.isNaN(at.getTime())) return '';
  format ??= new Intl.DateTimeFormat('fa-IR-u-ca-persian', { dateStyle: 'short', timeStyle: 'short' });
  return format.format(at);
}

export function mandeLine(view: MandeBalance): string {
  const asOf = view.asOf ? ` (تا ${mandeTime(view.asOf)})` : '';
  return `مانده: ${formatRial(view.mande)} ریال${asOf}`;
}

/** The warning line of a balance above the limit; null otherwise. */
export function overLimitLine(view: MandeBalance): string | null {
  if (!view.overLimit || view.saghf === null) return null;
  return `⚠ مانده از سقف اعتبار (${formatRial(view.saghf)} ریال) بیشتر است — فروش ثبت میشود.`;
}
