/** The exit slip, the money receipt and the order: documents that open with the same head. */
import {
  BOLD_14,
  BRAND_LINE,
  RULE,
  amountRowHtml,
  codeRowHtml,
  block,
  countCell,
  rowHtml,
  sumTable,
} from './html-parts';
import { linesTable } from './lines-table';
import type { ExitSlipView, HazineReceiptView, PishFaktorView } from './print-views';
import {
  dateTime,
  digits,
  formatPrintDateTime,
  formatRial,
  hazineNoeLabel,
  rial,
  text,
  toFa,
} from './print-text';

export function docHeader(company: string, device: string, title: string): string {
  return (
    block(
      block(text(company), '', BOLD_14) +
        block(text(device), 'muted') +
        block(text(title), '', 'font-weight:bold;font-size:15px'),
      'center doc-head',
    ) + RULE
  );
}

/** A row printed only when its value is not empty; `format` makes the value's markup. */
function rowIfSet(label: string, value: string, format: (value: string) => string = text): string {
  return value ? rowHtml(label, format(value)) : '';
}

/**
 * A row of a number a customer quotes (a tracking code, a cheque's numbers), printed only when
 * set: the number never breaks; where it does not fit beside its label it goes under it.
 */
function codeRowIfSet(label: string, value: string): string {
  return value ? codeRowHtml(label, digits(value)) : '';
}

const notes = (tozihat: string) => rowIfSet('توضیح', tozihat);

export function renderExitSlipHtml(view: ExitSlipView): string {
  const lines =
    '<table class="grid count-lines"><thead><tr><th>#</th><th>کالا</th><th>مقدار</th></tr></thead><tbody>' +
    view.lines
      .map(
        (line, i) =>
          `<tr><td>${digits(String(i + 1))}</td><td class="name">${text(line.kalaName)}</td>` +
          `${countCell(line.teadad, line.vahedName)}</tr>`,
      )
      .join('') +
    '</tbody></table>';
  return (
    docHeader(view.companyName, view.dastgahName, 'قبض خروج') +
    rowHtml('شمارهٔ دستگاه', `<b>${digits(view.shomareGhabz)}</b>`) +
    (view.shomareFaktor ? rowHtml('شمارهٔ فاکتور', digits(view.shomareFaktor)) : '') +
    rowHtml('انبار', text(view.anbarName)) +
    rowHtml('تاریخ', dateTime(view.tarikh)) +
    rowIfSet('اپراتور', view.karbarName) +
    lines +
    rowHtml('تحویلگیرنده', text(view.tahvilGirandeName)) +
    notes(view.tozihat) +
    block(
      'امضای تحویلگیرنده',
      'center',
      'margin-top:12mm;border-top:1px solid #000;padding-top:1mm',
    ) +
    BRAND_LINE
  );
}

/** The due date of a cheque: only the date part of the printed date-time. */
function dueDate(value: string): string {
  const printed = formatPrintDateTime(value);
  const space = printed.indexOf(' ');
  return digits(space < 0 ? printed : printed.slice(0, space));
}

export function renderHazineReceiptHtml(view: HazineReceiptView): string {
  const daryaft = view.type === 'daryaft';
  const methodRows =
    view.noe === 'havale'
      ? rowIfSet('حساب بانکی', view.hesabBankiLabel) +
        codeRowIfSet('کد پیگیری', view.kodPeygiri)
      : view.noe === 'chek'
        ? rowIfSet('بانک', view.bankName) +
          codeRowIfSet('شمارهٔ چک', view.shomareCheck) +
          codeRowIfSet('صیادی', view.shomareSayadi) +
          rowIfSet('سررسید', view.sarresidDate ?? '', dueDate) +
          rowIfSet('پرداختکننده', view.pardakhtKonandeName)
        : '';
  return (
    docHeader(view.companyName, view.dastgahName, daryaft ? 'رسید دریافت' : 'رسید پرداخت') +
    rowHtml('نوع', daryaft ? 'دریافت' : 'پرداخت') +
    rowHtml('تاریخ', dateTime(view.tarikh)) +
    rowIfSet('اپراتور', view.karbarName) +
    rowHtml('طرف حساب', text(view.customerLabel)) +
    rowHtml('روش', text(hazineNoeLabel(view.noe))) +
    methodRows +
    notes(view.tozihat) +
    RULE +
    amountRowHtml('مبلغ', rial(view.mablagh), 'total-row') +
    BRAND_LINE
  );
}

export function renderPishFaktorHtml(view: PishFaktorView): string {
  const lines = linesTable(
    {
      bold: true,
      cells: [
        { text: '#', role: 'lead' },
        { text: 'کالا', role: 'name' },
        ...['تعداد', 'فی', 'جمع'].map((text) => ({ text, role: 'figure' as const })),
      ],
    },
    view.lines.map((line, i) => ({
      cells: [
        { text: toFa(String(i + 1)), role: 'lead' },
        { text: line.kalaName, role: 'name' },
        { text: toFa(line.teadad), role: 'figure' },
        { text: formatRial(line.gheymat), role: 'figure', cls: 'num' },
        { text: formatRial(line.total), role: 'figure', cls: 'num' },
      ],
    })),
    'grid',
  );
  return (
    docHeader(view.companyName, view.dastgahName, 'سفارش (پیشفاکتور)') +
    rowIfSet('شماره', view.shomare ?? '', digits) +
    rowHtml('تاریخ', dateTime(view.tarikh)) +
    rowIfSet('بازاریاب', view.karbarName) +
    rowHtml('طرف حساب', text(view.customerLabel)) +
    lines +
    sumTable([{ label: 'جمع کل', amount: view.mablaghKol, total: true }]) +
    notes(view.tozihat) +
    block(text(view.statusLine), 'center', 'font-weight:bold;margin-top:3mm') +
    BRAND_LINE
  );
}
