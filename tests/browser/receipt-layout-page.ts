// The page side of the receipt layout test: every receipt layout with the longest names and the
// largest amounts a shop prints, and the other printed documents (kitchen ticket, X and Z reports,
// exit slip, money receipt, order) with names that have no space to break at, laid out at a
// content width, measured for anything that leaves the column, and the figures that must print
// whole converted to raster one at a time.
import { documentHtml } from '../../web/print/document-page';
import { renderExitSlipHtml, renderHazineReceiptHtml, renderPishFaktorHtml } from '../../web/print/document-templates';
import { renderKitchenTicketHtml } from '../../web/print/kitchen-ticket-template';
import { formatRial, toFa } from '../../web/print/print-text';
import type { ReceiptView } from '../../web/print/print-views';
import { htmlToEscPos } from '../../web/print/raster/html-to-escpos';
import { receiptBodyClass, receiptTemplates, renderReceiptHtml } from '../../web/print/receipt-template';
import { renderShiftReportHtml } from '../../web/print/shift-report-template';
import {
  makeExitSlipView,
  makeHazineReceiptView,
  makeKitchenTicketView,
  makePishFaktorView,
  makeReceiptView,
  makeShiftReportView,
} from '../../web/print/testing/print-fixtures';
import { base64, overflowsOf, probeFigures, showInFrame, type ProbeResult } from './print-probe';

const ZWNJ = '\u200c';
const sixty = (piece: string) => piece.repeat(Math.ceil(60 / piece.length)).slice(0, 60);

/** Names of 60 characters: words with spaces, or one word without a break (codes, joined Persian). */
const NAMES = {
  spaced: {
    item: sixty('پنیر سفید لیقوان '),
    customer: sixty('شرکت بازرگانی نمونه '),
    code: sixty('کیک شکلاتی خانگی '),
  },
  unbroken: {
    item: sixty(`نان${ZWNJ}سنگک${ZWNJ}`),
    customer: sixty(`فروشگاه${ZWNJ}زنجیره${ZWNJ}ای${ZWNJ}`),
    code: sixty('SKU0123456789-ABCDEFGH-'),
  },
} as const;

/** A Latin product code without a break, as kitchens and warehouses name items. */
const LATIN_CODE = sixty('ZXQWERTYPLMNBVCXZ1500ML');

/** Amounts that must print whole at 48 mm: line totals of 8 and 9 digits, the sum to pay. */
const LINE_TOTAL_8 = '15000000';
const LINE_TOTAL_9 = '875000000';
const TO_PAY = '879499999';
export const PROBED_AMOUNTS = [LINE_TOTAL_8, LINE_TOTAL_9, TO_PAY] as const;

function bigReceipt(names: (typeof NAMES)[keyof typeof NAMES]): ReceiptView {
  const line = (kalaName: string, teadad: string, mablaghVahed: string, total: string) => ({
    kalaName,
    vahedName: 'عدد',
    teadad,
    mablaghVahed,
    takhfif: '0',
    total,
  });
  return makeReceiptView({
    companyName: names.customer,
    karbarName: names.item,
    customerLabel: names.customer,
    mizName: names.code,
    lines: [
      line(names.item, '12', '1250000', LINE_TOTAL_8),
      line(names.code, '3', '2500000', '7500000'),
      line(names.customer, '1', '999999', '999999'),
      line(names.item, '7', '125000000', LINE_TOTAL_9),
    ],
    mablaghKolBedoneTakhfif: '898499999',
    takhfif: '100000000',
    maliat: '81000000',
    mablaghKol: TO_PAY,
    payments: [
      { label: 'کارتخوان (مرجع ۱۲۳۴۵۶۷۸۹۰۱۲، پیگیری ۹۹۸۸۷۷۶۶۵۵۴۴)', mablagh: '800000000' },
      { label: 'نقد', mablagh: '79499999' },
    ],
    voided: true,
    voidReason: names.code,
  });
}

/** A printed page and the texts of it (amounts, counts) that must come out whole in the raster. */
interface CasePage {
  readonly body: string;
  readonly bodyClass: string;
  readonly probes: readonly string[];
}

const { item: ZWNJ_NAME, customer: ZWNJ_SHOP } = NAMES.unbroken;

/**
 * The documents besides the receipt, each headed by a shop and a register whose names have no
 * space (a joined Persian name, a Latin code), with such names wherever the document prints one.
 */
const DOCUMENTS: Record<string, () => CasePage> = {
  'kitchen ticket': () => ({
    body: renderKitchenTicketHtml(
      makeKitchenTicketView({
        istgahName: LATIN_CODE,
        mizName: ZWNJ_NAME,
        karbarName: ZWNJ_SHOP,
        lines: [
          { kalaName: LATIN_CODE, teadad: '12', vahedName: 'پرس' },
          { kalaName: ZWNJ_NAME, teadad: '2', vahedName: 'پرس' },
          { kalaName: 'کباب', teadad: '3', vahedName: 'سیخ' },
        ],
      }),
    ),
    bodyClass: '',
    probes: ['۱۲ پرس', '۲ پرس', '۳ سیخ'],
  }),
  'X report': () => shiftReport('x'),
  'Z report': () => shiftReport('z'),
  'exit slip': () => ({
    body: renderExitSlipHtml(
      makeExitSlipView({
        companyName: ZWNJ_SHOP,
        dastgahName: LATIN_CODE,
        anbarName: ZWNJ_NAME,
        shomareFaktor: LATIN_CODE,
        karbarName: ZWNJ_SHOP,
        tahvilGirandeName: ZWNJ_NAME,
        tozihat: LATIN_CODE,
        lines: [
          { kalaName: LATIN_CODE, vahedName: 'کارتن', teadad: '12' },
          { kalaName: ZWNJ_NAME, vahedName: 'عدد', teadad: '250' },
        ],
      }),
    ),
    bodyClass: '',
    probes: [`${toFa('12')} کارتن`, `${toFa('250')} عدد`],
  }),
  'money receipt': () => ({
    body: renderHazineReceiptHtml(
      makeHazineReceiptView({
        companyName: ZWNJ_SHOP,
        dastgahName: LATIN_CODE,
        karbarName: ZWNJ_NAME,
        customerLabel: ZWNJ_SHOP,
        noe: 'chek',
        bankName: ZWNJ_NAME,
        shomareCheck: LATIN_CODE,
        pardakhtKonandeName: ZWNJ_NAME,
        tozihat: LATIN_CODE,
        mablagh: TO_PAY,
      }),
    ),
    bodyClass: '',
    probes: [formatRial(TO_PAY)],
  }),
  order: () => ({
    body: renderPishFaktorHtml(
      makePishFaktorView({
        companyName: ZWNJ_SHOP,
        dastgahName: LATIN_CODE,
        karbarName: ZWNJ_NAME,
        customerLabel: ZWNJ_SHOP,
        tozihat: LATIN_CODE,
        lines: [
          { kalaName: LATIN_CODE, vahedName: 'عدد', teadad: '12', gheymat: '1250000', takhfif: '0', total: LINE_TOTAL_8 },
          { kalaName: ZWNJ_NAME, vahedName: 'عدد', teadad: '7', gheymat: '125000000', takhfif: '0', total: LINE_TOTAL_9 },
        ],
        mablaghKol: '890000000',
      }),
    ),
    bodyClass: '',
    probes: [toFa('12'), toFa('7'), formatRial(LINE_TOTAL_8), formatRial(LINE_TOTAL_9), formatRial('890000000')],
  }),
};

function shiftReport(noe: 'x' | 'z'): CasePage {
  const view = makeShiftReportView({
    noe,
    source: 'local',
    companyName: ZWNJ_SHOP,
    dastgahName: LATIN_CODE,
    karbarName: ZWNJ_NAME,
    closedAt: noe === 'z' ? '2025-03-21T13:00:00.000Z' : null,
    tedadForosh: 1234,
    jameForosh: LINE_TOTAL_9,
    naghdForosh: '612345678',
    hazineNoe: [{ noe: 'havale', tedadDaryaft: 2, daryaft: '125000000', tedadPardakht: 1, pardakht: '4500000' }],
    mablaghSystem: TO_PAY,
    ...(noe === 'z' ? { mablaghShomaresh: '879000000', kasriEzafe: '-499999' } : {}),
  });
  const probes = [toFa('1234'), formatRial(LINE_TOTAL_9), formatRial('612345678'), formatRial(TO_PAY)];
  if (noe === 'z') probes.push(formatRial('879000000'), formatRial('499999'));
  return { body: renderShiftReportHtml(view), bodyClass: '', probes };
}

export type LayoutCase =
  | { readonly kind: 'receipt'; readonly template: string; readonly names: keyof typeof NAMES; readonly contentMm: number }
  | { readonly kind: 'document'; readonly document: string; readonly contentMm: number };

export const LAYOUT_CASES: readonly LayoutCase[] = [
  ...receiptTemplates.flatMap(({ id }) =>
    (['spaced', 'unbroken'] as const).flatMap((names) =>
      [48, 72].map((contentMm) => ({ kind: 'receipt' as const, template: id, names, contentMm })),
    ),
  ),
  ...Object.keys(DOCUMENTS).flatMap((document) =>
    [48, 72].map((contentMm) => ({ kind: 'document' as const, document, contentMm })),
  ),
];

/** The test's name for a case. */
export function caseName(c: LayoutCase): string {
  return c.kind === 'receipt'
    ? `${c.template} at ${c.contentMm} mm, names ${c.names === 'spaced' ? 'with' : 'without'} spaces`
    : `${c.document} at ${c.contentMm} mm, names without spaces`;
}

/**
 * The receipts' large amounts are probed at 48 mm, where they are tightest; the other documents'
 * figures at both widths, since a name without a break pushes them off either paper.
 */
function casePage(c: LayoutCase): CasePage {
  if (c.kind === 'document') return DOCUMENTS[c.document]!();
  const body = renderReceiptHtml(bigReceipt(NAMES[c.names]), {
    template: c.template,
    header: `${NAMES[c.names].customer}\n${NAMES.unbroken.code}`,
    footer: NAMES[c.names].item,
    companyLogo: null,
  });
  return {
    body,
    bodyClass: receiptBodyClass(c.template),
    probes: c.contentMm === 48 ? PROBED_AMOUNTS.map((amount) => formatRial(amount)) : [],
  };
}

function pageHtml(c: LayoutCase, page: CasePage): string {
  return documentHtml(page.body, page.bodyClass, false, {
    widthMm: c.contentMm === 48 ? 58 : 80,
    contentMm: c.contentMm,
  });
}

export interface LayoutOutcome {
  readonly overflows: string[];
  readonly probes: ProbeResult[];
  /** The whole page as the printer gets it, base64, kept for a reader to look at. */
  readonly stream: string;
}

export async function layoutCase(index: number): Promise<LayoutOutcome> {
  const c = LAYOUT_CASES[index];
  const page = casePage(c);
  const html = pageHtml(c, page);
  const frame = await showInFrame(html, c.contentMm);
  try {
    const doc = frame.contentDocument!;
    const overflows = overflowsOf(doc);
    const probes = await probeFigures(html, doc, page.probes, c.contentMm);
    const stream = base64(await htmlToEscPos(html, { widthMm: c.contentMm, dpi: 203, cut: false }));
    return { overflows, probes, stream };
  } finally {
    frame.remove();
  }
}

Object.assign(globalThis, { layoutCase, layoutCaseCount: LAYOUT_CASES.length });
