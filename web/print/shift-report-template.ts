import { BOLD_14, BOLD_16, RULE, amountRowHtml, block, rowHtml } from './html-parts';
import type { ShiftReportView } from './print-views';
import { dateTime, digits, hazineNoeLabel, rial, text } from './print-text';

const count = (value: string | number | null | undefined): number => {
  const n = Number(value ?? 0);
  return Number.isFinite(n) ? n : 0;
};

const isSet = <T>(value: T | null | undefined): value is T =>
  value !== null && value !== undefined && value !== '';

/** The amount without its sign, taken from the text so that no digit is lost to floating point. */
const absolute = (value: string | number): string => String(value).trim().replace(/^-/, '');

export function renderShiftReportHtml(view: ShiftReportView): string {
  const z = view.noe === 'z';
  const head = block(
    block(text(view.companyName), '', BOLD_14) +
      block(text(view.dastgahName), 'muted') +
      block(z ? 'گزارش Z (پایان شیفت)' : 'گزارش X (میانی)', '', BOLD_16) +
      (view.source === 'local' ? block('موقت تا همگامسازی (محلی)', 'muted') : ''),
    'center doc-head',
  );
  const times =
    rowHtml('اپراتور', text(view.karbarName)) +
    rowHtml('شروع شیفت', dateTime(view.openedAt)) +
    (view.closedAt ? rowHtml('پایان شیفت', dateTime(view.closedAt)) : '');
  const sales =
    rowHtml('تعداد فروش', digits(view.tedadForosh)) +
    amountRowHtml('جمع فروش', rial(view.jameForosh)) +
    rowHtml('تعداد برگشت', digits(view.tedadBargasht)) +
    amountRowHtml('جمع برگشت', rial(view.jameBargasht)) +
    rowHtml('باطلشده', digits(view.tedadBatel)) +
    rowHtml('موقت تسویهنشده', digits(view.tedadMovaghat));
  const methods = (view.hazineNoe ?? [])
    .filter((m) => count(m.tedadDaryaft) + count(m.tedadPardakht) > 0)
    .map((m) =>
      rowHtml(`دریافت/پرداخت ${hazineNoeLabel(m.noe)}`, `${rial(m.daryaft)} / ${rial(m.pardakht)}`),
    )
    .join('');
  const cash =
    amountRowHtml('نقد فروش', rial(view.naghdForosh)) +
    amountRowHtml('نقد برگشت', rial(view.naghdBargasht)) +
    amountRowHtml('دریافت نقدی', rial(view.hazineDaryaft)) +
    amountRowHtml('پرداخت نقدی', rial(view.hazinePardakht)) +
    amountRowHtml('ورود وجه', rial(view.jameVorood)) +
    amountRowHtml('خروج وجه', rial(view.jameKhorooj)) +
    methods;
  const kasriEzafe = view.kasriEzafe;
  const drawer =
    amountRowHtml('موجودی اولیه', rial(view.mojodiAvalie)) +
    amountRowHtml('مبلغ سیستمی', rial(view.mablaghSystem)) +
    (isSet(view.mablaghShomaresh)
      ? rowHtml(
          'مبلغ شمارششده',
          view.shomareshKor ? text('(شمارش کور)') : rial(view.mablaghShomaresh),
        )
      : '') +
    (isSet(kasriEzafe)
      ? amountRowHtml(Number(kasriEzafe) < 0 ? 'کسری' : 'اضافه', rial(absolute(kasriEzafe)), 'total-row')
      : '');
  return (
    head +
    RULE +
    times +
    RULE +
    sales +
    RULE +
    cash +
    RULE +
    drawer +
    RULE +
    block(z ? 'گزارش Z غیرقابل تغییر است' : '', 'center muted')
  );
}
