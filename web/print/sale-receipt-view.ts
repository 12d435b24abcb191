import type { Sale, SalePayment } from '../store';
import { saleLineTotal } from './line-totals';
import type { PrintContext, ReceiptView } from './print-views';
import { toFa } from './print-text';

const METHOD_NAMES: Readonly<Record<string, string>> = {
  naghd: 'نقد',
  pos: 'کارتخوان',
  enteghal: 'کارتبهکارت/انتقال',
};

/**
 * The method name, followed by the card reference and trace in parentheses when there are any,
 * in Persian digits as every figure of a receipt. The two are parted by a comma: a middle dot
 * beside a Persian digit reads as its zero.
 */
export function paymentLabel(payment: SalePayment): string {
  const name = Object.hasOwn(METHOD_NAMES, payment.noe) ? METHOD_NAMES[payment.noe] : 'نسیه';
  const reference =
    payment.noe === 'pos' || payment.noe === 'enteghal' ? (payment.codeRahgiri ?? '').trim() : '';
  const trace = payment.noe === 'pos' ? (payment.traceNumber ?? '').trim() : '';
  const details = [reference && `مرجع ${toFa(reference)}`, trace && `پیگیری ${toFa(trace)}`]
    .filter(Boolean)
    .join('، ');
  return details ? `${name} (${details})` : name;
}

export function saleReceiptView(sale: Sale, ctx: PrintContext): ReceiptView {
  return {
    shomareDastgah: sale.shomareDastgah,
    tarikh: sale.tarikh,
    companyName: ctx.companyName,
    dastgahName: ctx.dastgahName,
    karbarName: ctx.karbarName,
    customerLabel: ctx.customerLabel,
    mizName: sale.mizName ?? null,
    noe: sale.noe,
    lines: sale.kalaList.map((line) => {
      const { name, vahedName } = ctx.kalaNameOf(line.kalaId);
      return {
        kalaName: name,
        vahedName,
        teadad: line.teadad,
        mablaghVahed: line.mablaghVahed,
        takhfif: line.takhfif,
        total: saleLineTotal(line.teadad, line.mablaghVahed, line.takhfif),
      };
    }),
    takhfif: sale.takhfif,
    maliat: sale.maliat,
    mablaghKolBedoneTakhfif: sale.mablaghKolBedoneTakhfif,
    mablaghKol: sale.mablaghKol,
    payments: sale.pardakhtList.map((payment) => ({
      label: paymentLabel(payment),
      mablagh: payment.mablagh,
    })),
    voided: sale.vaziat === 'batel',
    voidReason: sale.batelElat ?? null,
  };
}
