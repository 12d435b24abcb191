/** Views, contexts and a parser for tests of the printed documents. */
import type {
  ExitSlipView,
  HazineReceiptView,
  KitchenTicketView,
  PishFaktorView,
  PrintContext,
  ReceiptView,
  ShiftReportView,
} from '../print-views';

const T = '2025-03-21T09:05:00.000Z';

const ITEMS: Record<string, { name: string; vahedName: string }> = {
  k1: { name: 'نان', vahedName: 'عدد' },
  k2: { name: 'پنیر', vahedName: 'کیلو' },
};

export function makeContext(fields: Partial<PrintContext> = {}): PrintContext {
  return {
    companyName: 'فروشگاه نمونه',
    dastgahName: 'صندوق ۱',
    karbarName: 'علی',
    customerLabel: 'مشتری عمومی',
    kalaNameOf: (id) => ITEMS[id] ?? { name: id, vahedName: '' },
    ...fields,
  };
}

export function makeReceiptView(fields: Partial<ReceiptView> = {}): ReceiptView {
  return {
    shomareDastgah: 'D1-000012',
    tarikh: T,
    companyName: 'فروشگاه نمونه',
    dastgahName: 'صندوق ۱',
    karbarName: 'علی',
    customerLabel: 'مشتری عمومی',
    mizName: null,
    noe: 'forosh',
    lines: [
      {
        kalaName: 'نان',
        vahedName: 'عدد',
        teadad: '1.5',
        mablaghVahed: '999',
        takhfif: '0',
        total: '1498.5',
      },
    ],
    takhfif: '0',
    maliat: '0',
    mablaghKolBedoneTakhfif: '1498',
    mablaghKol: '1498',
    payments: [{ label: 'نقد', mablagh: '1498' }],
    voided: false,
    voidReason: null,
    ...fields,
  };
}

export function makeShiftReportView(fields: Partial<ShiftReportView> = {}): ShiftReportView {
  return {
    noe: 'x',
    source: 'server',
    companyName: 'فروشگاه نمونه',
    dastgahName: 'صندوق ۱',
    karbarName: 'علی',
    openedAt: '2025-03-21T05:00:00.000Z',
    closedAt: null,
    tedadForosh: 2,
    jameForosh: '400000',
    tedadBargasht: 1,
    jameBargasht: '50000',
    tedadBatel: 0,
    tedadMovaghat: 0,
    naghdForosh: '400000',
    naghdBargasht: '50000',
    hazineDaryaft: '30000',
    hazinePardakht: '10000',
    jameVorood: '200000',
    jameKhorooj: '100000',
    hazineNoe: [],
    mojodiAvalie: '1000000',
    mablaghSystem: '1470000',
    mablaghShomaresh: null,
    shomareshKor: false,
    kasriEzafe: null,
    ...fields,
  };
}

/** A page body as a browser reads it; scripts never run in a parsed document. */
export function parseBody(html: string): HTMLElement {
  return new DOMParser().parseFromString(`<!doctype html><body>${html}</body>`, 'text/html').body;
}

/** Each `row` as [label, value] texts, in page order. */
export function rowsOf(root: ParentNode): [string, string][] {
  return [...root.querySelectorAll('.row')].map((row) => {
    const [label, value] = [...row.children].map((span) => span.textContent ?? '');
    return [label, value];
  });
}

/** The value of the first row with this label, or undefined when there is none. */
export function rowValue(root: ParentNode, label: string): string | undefined {
  return rowsOf(root).find(([l]) => l === label)?.[1];
}

/** The texts of the cells of each table row, head rows included. */
export function tableRows(table: Element): string[][] {
  return [...table.querySelectorAll('tr')].map((tr) =>
    [...tr.children].map((cell) => cell.textContent ?? ''),
  );
}

export function makeExitSlipView(fields: Partial<ExitSlipView> = {}): ExitSlipView {
  return {
    companyName: 'فروشگاه نمونه',
    dastgahName: 'صندوق ۱',
    anbarName: 'انبار مرکزی',
    shomareGhabz: 'D1-3',
    shomareFaktor: null,
    tarikh: T,
    lines: [{ kalaName: 'پنیر', vahedName: 'کیلو', teadad: '0.75' }],
    tahvilGirandeName: '',
    tozihat: '',
    karbarName: '',
    ...fields,
  };
}

export function makeHazineReceiptView(fields: Partial<HazineReceiptView> = {}): HazineReceiptView {
  return {
    companyName: 'فروشگاه نمونه',
    dastgahName: 'صندوق ۱',
    karbarName: '',
    type: 'daryaft',
    customerLabel: 'حسن',
    mablagh: '2500000',
    noe: 'naghd',
    tarikh: T,
    tozihat: '',
    hesabBankiLabel: 'ملی ۱۲',
    kodPeygiri: '',
    bankName: 'ملت',
    shomareCheck: '',
    shomareSayadi: '',
    sarresidDate: null,
    pardakhtKonandeName: '',
    ...fields,
  };
}

export function makePishFaktorView(fields: Partial<PishFaktorView> = {}): PishFaktorView {
  return {
    companyName: 'فروشگاه نمونه',
    dastgahName: 'صندوق ۱',
    karbarName: '',
    customerLabel: 'حسن',
    shomare: null,
    tarikh: T,
    tozihat: '',
    lines: [
      {
        kalaName: 'نان',
        vahedName: 'عدد',
        teadad: '1.5',
        gheymat: '999',
        takhfif: '0',
        total: '1498',
      },
    ],
    mablaghKol: '1498',
    statusLine: 'پیشفاکتور — قطعی نیست',
    ...fields,
  };
}

export function makeKitchenTicketView(fields: Partial<KitchenTicketView> = {}): KitchenTicketView {
  return {
    istgahName: 'آشپزخانه',
    mizName: 'میز ۴',
    shomareDastgah: 'D1',
    karbarName: 'علی',
    tarikh: T,
    lines: [{ kalaName: 'کباب', teadad: '2', vahedName: 'پرس' }],
    ...fields,
  };
}
