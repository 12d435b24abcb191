import type { Hazine, PishFaktor } from '../store';
import { orderLineTotal, sumWholeRials } from './line-totals';
import type { HazineReceiptView, PishFaktorView, PrintContext } from './print-views';

export function hazineReceiptView(hazine: Hazine, ctx: PrintContext): HazineReceiptView {
  return {
    companyName: ctx.companyName,
    dastgahName: ctx.dastgahName,
    karbarName: ctx.karbarName,
    type: hazine.type,
    customerLabel: ctx.customerLabel,
    mablagh: hazine.mablagh,
    noe: hazine.noe,
    tarikh: hazine.tarikh,
    tozihat: hazine.tozihat ?? '',
    hesabBankiLabel: ctx.hesabBankiLabel ?? '',
    kodPeygiri: hazine.kodPeygiri ?? '',
    bankName: ctx.bankName ?? '',
    shomareCheck: hazine.shomareCheck ?? '',
    shomareSayadi: hazine.shomareSayadi ?? '',
    sarresidDate: hazine.sarresidDate ?? null,
    pardakhtKonandeName: hazine.pardakhtKonandeName ?? '',
  };
}

export function pishFaktorView(order: PishFaktor, ctx: PrintContext): PishFaktorView {
  const lines = order.kalaList.map((line) => {
    const { name, vahedName } = ctx.kalaNameOf(line.kalaId);
    return {
      kalaName: name,
      vahedName,
      teadad: line.teadad,
      gheymat: line.gheymat,
      takhfif: line.takhfif,
      total: orderLineTotal(line.teadad, line.gheymat, line.takhfif),
    };
  });
  const hasTotal =
    order.mablaghKol !== null && order.mablaghKol !== undefined && order.mablaghKol !== '';
  return {
    companyName: ctx.companyName,
    dastgahName: ctx.dastgahName,
    karbarName: ctx.karbarName,
    customerLabel: ctx.customerLabel,
    shomare: order.shomare ?? null,
    tarikh: order.tarikh,
    tozihat: order.tozihat ?? '',
    lines,
    mablaghKol: hasTotal
      ? String(order.mablaghKol)
      : sumWholeRials(lines.map((line) => line.total)),
    statusLine: 'پیشفاکتور — قطعی نیست',
  };
}
