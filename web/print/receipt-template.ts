import {
  BOLD_16,
  BRAND_LINE,
  RULE,
  amountRowHtml,
  block,
  gridTable,
  rowHtml,
  sumRow,
  sumTable,
} from './html-parts';
import type { ReceiptOptions, ReceiptView } from './print-views';
import { dateTime, digits, formatRial, rial, text, toFa } from './print-text';

/** The receipt layouts the settings page offers, in the order it lists them. */
export const receiptTemplates: readonly { id: string; label: string }[] = [
  { id: 'jadvali', label: 'جدولی' },
  { id: 'sade', label: 'ساده' },
  { id: 'feshorde', label: 'فشرده (کمکاغذ)' },
  { id: 'bozorg', label: 'بزرگ (خوانا)' },
];

const DEFAULT_FOOTER = 'با تشکر از خرید شما';

/** The body class that gives the large layout its type sizes. */
export function receiptBodyClass(template: string): string {
  return template === 'bozorg' ? 'tpl-bozorg' : '';
}

/** True for an amount that reads as a number other than zero; the ruled layouts leave zeros out. */
function isNonZero(amount: string | null | undefined): boolean {
  if (amount === null || amount === undefined || amount.trim() === '') return false;
  const value = Number(amount);
  return Number.isFinite(value) && value !== 0;
}

function receiptTop(view: ReceiptView, options: ReceiptOptions): string {
  const header = (options.header ?? '').trim();
  const nameSize = options.template === 'bozorg' ? 17 : 14;
  const voidLine = view.voided
    ? block(text('⛔ باطل شده' + (view.voidReason ? ` — ${view.voidReason}` : '')), '', BOLD_16)
    : '';
  return block(
    (options.companyLogo
      ? `<img class="company-logo" src="${text(options.companyLogo)}" alt="">`
      : '') +
      block(text(view.companyName), '', `font-weight:bold;font-size:${nameSize}px`) +
      (header ? block(text(header), 'header-text') : '') +
      block(text(view.dastgahName), 'muted') +
      block(view.noe === 'bargasht' ? 'رسید برگشت' : 'رسید فروش', 'muted') +
      voidLine,
    'center receipt-top',
  );
}

function receiptRows(view: ReceiptView): string {
  return (
    rowHtml('شماره', digits(view.shomareDastgah)) +
    rowHtml('تاریخ', dateTime(view.tarikh)) +
    rowHtml('اپراتور', text(view.karbarName)) +
    rowHtml('مشتری', text(view.customerLabel)) +
    (view.mizName ? rowHtml('میز', text(view.mizName)) : '')
  );
}

/** The ruled layouts: items in a grid, then the sums and the payments in grids of their own. */
export function receiptTableBody(view: ReceiptView, rowNumbers: boolean): string {
  const head = [...(rowNumbers ? ['#'] : []), 'کالا', 'تعداد', 'فی', 'جمع'];
  const items = gridTable(
    head,
    view.lines.map((line, i) => [
      ...(rowNumbers ? [{ html: digits(String(i + 1)) }] : []),
      { html: text(line.kalaName), cls: 'name' },
      { html: digits(line.teadad) },
      { html: rial(line.mablaghVahed), cls: 'num' },
      { html: rial(line.total), cls: 'num' },
    ]),
  );
  const sums = sumTable(
    sumRow('جمع', rial(view.mablaghKolBedoneTakhfif)) +
      (isNonZero(view.takhfif) ? sumRow('تخفیف', rial(view.takhfif)) : '') +
      (isNonZero(view.maliat) ? sumRow('مالیات/عوارض', rial(view.maliat)) : '') +
      sumRow('قابل پرداخت', rial(view.mablaghKol), 'total-row'),
  );
  const payments = view.payments.length
    ? sumTable(view.payments.map((p) => sumRow(p.label, rial(p.mablagh))).join(''))
    : '';
  return items + sums + payments;
}

/** The plain layouts: a table without rules ("sade") or one block per item ("feshorde"), then the sums. */
export function receiptPlainBody(view: ReceiptView, compact: boolean): string {
  const items = compact
    ? view.lines
        .map((line) =>
          block(
            block(text(line.kalaName), 'name') +
              amountRowHtml(`${toFa(line.teadad)} × ${formatRial(line.mablaghVahed)}`, rial(line.total)),
            'item',
          ),
        )
        .join('')
    : '<table><thead><tr class="muted"><td>کالا</td><td class="center">تعداد</td><td class="center">قیمت</td>' +
      '<td style="text-align:left">جمع</td></tr></thead><tbody>' +
      view.lines
        .map(
          (line) =>
            `<tr><td class="name">${text(line.kalaName)}</td><td class="center">${digits(line.teadad)}</td>` +
            `<td class="center">${rial(line.mablaghVahed)}</td><td style="text-align:left">${rial(line.total)}</td></tr>`,
        )
        .join('') +
      '</tbody></table>';
  return (
    RULE +
    items +
    RULE +
    amountRowHtml('جمع', rial(view.mablaghKolBedoneTakhfif)) +
    amountRowHtml('تخفیف', rial(view.takhfif)) +
    amountRowHtml('مالیات/عوارض', rial(view.maliat)) +
    amountRowHtml('قابل پرداخت', rial(view.mablaghKol), 'total-row') +
    RULE +
    view.payments.map((p) => amountRowHtml(p.label, rial(p.mablagh))).join('') +
    RULE
  );
}

export function renderReceiptHtml(view: ReceiptView, options: ReceiptOptions): string {
  const template = options.template;
  const body =
    template === 'jadvali' || template === 'bozorg'
      ? receiptTableBody(view, template === 'jadvali')
      : receiptPlainBody(view, template === 'feshorde');
  const footer = (options.footer ?? '').trim() || DEFAULT_FOOTER;
  return (
    receiptTop(view, options) +
    RULE +
    receiptRows(view) +
    body +
    block(text(footer), 'center muted footer-text') +
    BRAND_LINE
  );
}
