import {
  BOLD_16,
  BRAND_LINE,
  RULE,
  amountRowHtml,
  block,
  rowHtml,
  sumTable,
} from './html-parts';
import { linesTable, type LineRow } from './lines-table';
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
  const lead = (text: string) => (rowNumbers ? [{ text, role: 'lead' as const }] : []);
  const head: LineRow = {
    bold: true,
    cells: [
      ...lead('#'),
      { text: 'کالا', role: 'name' },
      ...['تعداد', 'فی', 'جمع'].map((text) => ({ text, role: 'figure' as const })),
    ],
  };
  const items = linesTable(
    head,
    view.lines.map((line, i) => ({
      cells: [
        ...lead(toFa(String(i + 1))),
        { text: line.kalaName, role: 'name' },
        { text: toFa(line.teadad), role: 'figure' },
        { text: formatRial(line.mablaghVahed), role: 'figure', cls: 'num' },
        { text: formatRial(line.total), role: 'figure', cls: 'num' },
      ],
    })),
    'grid',
  );
  const sums = sumTable([
    { label: 'جمع', amount: view.mablaghKolBedoneTakhfif },
    ...(isNonZero(view.takhfif) ? [{ label: 'تخفیف', amount: view.takhfif }] : []),
    ...(isNonZero(view.maliat) ? [{ label: 'مالیات/عوارض', amount: view.maliat }] : []),
    { label: 'قابل پرداخت', amount: view.mablaghKol, total: true },
  ]);
  const payments = view.payments.length
    ? sumTable(view.payments.map((p) => ({ label: p.label, amount: p.mablagh })))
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
              amountRowHtml(
                `${digits(line.teadad)} × <span class="num">${rial(line.mablaghVahed)}</span>`,
                rial(line.total),
                '',
                true,
              ),
            'item',
          ),
        )
        .join('')
    : linesTable(
        {
          cls: 'muted',
          cells: [
            { text: 'کالا', role: 'name' },
            { text: 'تعداد', role: 'figure', cls: 'center' },
            { text: 'قیمت', role: 'figure', cls: 'center' },
            { text: 'جمع', role: 'figure', style: 'text-align:left' },
          ],
        },
        view.lines.map((line) => ({
          cells: [
            { text: line.kalaName, role: 'name' },
            { text: toFa(line.teadad), role: 'figure', cls: 'center' },
            { text: formatRial(line.mablaghVahed), role: 'figure', cls: 'center' },
            { text: formatRial(line.total), role: 'figure', style: 'text-align:left' },
          ],
        })),
        '',
        'td',
      );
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
