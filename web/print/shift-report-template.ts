import { BOLD_14, BOLD_16, RULE, amountRowHtml, amountsRowHtml, block, rowHtml } from './html-parts';
import type { ShiftReportView } from './print-views';
import { formatPrintDateTime, formatRial, hazineNoeLabel, text, toFa } from './print-text';

const count = (value: string | number | null | undefined): number => {
  const n = Number(value ?? 0);
  return Number.isFinite(n) ? n : 0;
};

const isSet = <T>(value: T | null | undefined): value is T =>
  value !== null && value !== undefined && value !== '';

/** The amount without its sign, taken from the text so that no digit is lost to floating point. */
const absolute = (value: string | number): string => String(value).trim().replace(/^-/, '');

/** One printed line of a shift report: its label and its value as plain text. */
export interface ShiftReportLine {
  readonly label: string;
  readonly value: string;
  /** A single amount, which stays whole on its line. */
  readonly amount: boolean;
  /** The closing difference, printed bold and large. */
  readonly total: boolean;
  /** Amounts that the value joins with " / ", each of which stays whole on its line. */
  readonly amounts?: readonly string[];
}

/** What a shift report prints below the shop's and the register's names, in order. */
export interface ShiftReportLayout {
  readonly title: string;
  /** The line that says the figures are the device's own, or null for the server's. */
  readonly sourceLine: string | null;
  /** Groups of lines, printed with a rule between them. */
  readonly sections: readonly (readonly ShiftReportLine[])[];
  /** The closing line; empty for the X report. */
  readonly footer: string;
}

const line = (label: string, value: string): ShiftReportLine => ({ label, value, amount: false, total: false });
const amountLine = (label: string, value: string | number | null | undefined, total = false): ShiftReportLine => ({
  label,
  value: formatRial(value),
  amount: true,
  total,
});

/**
 * The report's lines as plain text: the page that prints it and the shift page that shows a Z
 * report whose print failed both take them from here, so what the cashier sees is what prints.
 */
export function shiftReportLayout(view: ShiftReportView): ShiftReportLayout {
  const z = view.noe === 'z';
  const dateTime = (value: string | null | undefined) => toFa(formatPrintDateTime(value));
  const times = [
    line('اپراتور', view.karbarName ?? ''),
    line('شروع شیفت', dateTime(view.openedAt)),
    ...(view.closedAt ? [line('پایان شیفت', dateTime(view.closedAt))] : []),
  ];
  const sales = [
    line('تعداد فروش', toFa(view.tedadForosh ?? '')),
    amountLine('جمع فروش', view.jameForosh),
    line('تعداد برگشت', toFa(view.tedadBargasht ?? '')),
    amountLine('جمع برگشت', view.jameBargasht),
    line('باطلشده', toFa(view.tedadBatel ?? '')),
    line('موقت تسویهنشده', toFa(view.tedadMovaghat ?? '')),
  ];
  const methods = (view.hazineNoe ?? [])
    .filter((m) => count(m.tedadDaryaft) + count(m.tedadPardakht) > 0)
    .map((m) => {
      const amounts = [formatRial(m.daryaft), formatRial(m.pardakht)];
      return { ...line(`دریافت/پرداخت ${hazineNoeLabel(m.noe)}`, amounts.join(' / ')), amounts };
    });
  const cash = [
    amountLine('نقد فروش', view.naghdForosh),
    amountLine('نقد برگشت', view.naghdBargasht),
    amountLine('دریافت نقدی', view.hazineDaryaft),
    amountLine('پرداخت نقدی', view.hazinePardakht),
    amountLine('ورود وجه', view.jameVorood),
    amountLine('خروج وجه', view.jameKhorooj),
    ...methods,
  ];
  const kasriEzafe = view.kasriEzafe;
  const drawer = [
    amountLine('موجودی اولیه', view.mojodiAvalie),
    amountLine('مبلغ سیستمی', view.mablaghSystem),
    ...(isSet(view.mablaghShomaresh)
      ? [view.shomareshKor ? line('مبلغ شمارششده', '(شمارش کور)') : amountLine('مبلغ شمارششده', view.mablaghShomaresh)]
      : []),
    ...(isSet(kasriEzafe) ? [amountLine(Number(kasriEzafe) < 0 ? 'کسری' : 'اضافه', absolute(kasriEzafe), true)] : []),
  ];
  return {
    title: z ? 'گزارش Z (پایان شیفت)' : 'گزارش X (میانی)',
    sourceLine: view.source === 'local' ? 'موقت تا همگامسازی (محلی)' : null,
    sections: [times, sales, cash, drawer],
    footer: z ? 'گزارش Z غیرقابل تغییر است' : '',
  };
}

function lineHtml(l: ShiftReportLine): string {
  if (l.amounts) return amountsRowHtml(l.label, l.amounts.map(text), ' / ');
  return l.amount ? amountRowHtml(l.label, text(l.value), l.total ? 'total-row' : '') : rowHtml(l.label, text(l.value));
}

export function renderShiftReportHtml(view: ShiftReportView): string {
  const layout = shiftReportLayout(view);
  const head = block(
    block(text(view.companyName), '', BOLD_14) +
      block(text(view.dastgahName), 'muted') +
      block(text(layout.title), '', BOLD_16) +
      (layout.sourceLine ? block(text(layout.sourceLine), 'muted') : ''),
    'center doc-head',
  );
  return (
    head +
    RULE +
    layout.sections.map((section) => section.map(lineHtml).join('')).join(RULE) +
    RULE +
    block(text(layout.footer), 'center muted')
  );
}
