import type { Ghabz, HavaleBaz, Sale } from '../store';
import type { ExitSlipView, PrintContext } from './print-views';

function warehouseName(ctx: PrintContext): string {
  return ctx.anbarName || ctx.dastgahName;
}

/** The slip of a sale in the per-sale exit-slip mode: it names the invoice and leaves the receiver blank. */
export function exitSlipFromSale(sale: Sale, ctx: PrintContext): ExitSlipView {
  return {
    companyName: ctx.companyName,
    dastgahName: ctx.dastgahName,
    anbarName: warehouseName(ctx),
    shomareGhabz: sale.shomareGhabzDastgah ?? '',
    shomareFaktor: sale.shomareDastgah,
    tarikh: sale.tarikh,
    lines: sale.kalaList.map((line) => {
      const { name, vahedName } = ctx.kalaNameOf(line.kalaId);
      return { kalaName: name, vahedName, teadad: line.teadad };
    }),
    tahvilGirandeName: '',
    tozihat: sale.tozihat ?? '',
    karbarName: ctx.karbarName,
  };
}

/** A slip against a release draft; its item names come from the draft, which may be gone. */
export function exitSlipFromGhabz(
  ghabz: Ghabz,
  draft: HavaleBaz | null | undefined,
  ctx: PrintContext,
): ExitSlipView {
  return {
    companyName: ctx.companyName,
    dastgahName: ctx.dastgahName,
    anbarName: warehouseName(ctx),
    shomareGhabz: ghabz.shomareDastgah ?? '',
    shomareFaktor: null,
    tarikh: ghabz.tarikhKhorj,
    lines: ghabz.kalaList.map((line) => ({
      kalaName:
        draft?.kalaList.find((d) => d.anbarHavaleKalaId === line.anbarHavaleKalaId)?.name ?? '',
      vahedName: '',
      teadad: line.teadad,
    })),
    tahvilGirandeName: ghabz.tahvilGirandeName ?? '',
    tozihat: ghabz.tozihat ?? '',
    karbarName: ctx.karbarName,
  };
}
