// A receipt of many lines in the "jadvali" layout at 72 mm, made by the register's own templates.
import { documentHtml } from '../../web/print/document-page';
import { receiptBodyClass, renderReceiptHtml } from '../../web/print/receipt-template';
import { makeReceiptView } from '../../web/print/testing/print-fixtures';

export function jadvaliReceipt(lineCount: number): string {
  const lines = Array.from({ length: lineCount }, (_, i) => {
    const qty = 1 + (i % 4);
    const price = 12_500 + i * 3_250;
    return {
      kalaName: `کالای آزمایشی شمارهٔ ${i + 1}`,
      vahedName: 'عدد',
      teadad: String(qty),
      mablaghVahed: String(price),
      takhfif: '0',
      total: String(qty * price),
    };
  });
  const gross = lines.reduce((n, l) => n + Number(l.total), 0);
  const view = makeReceiptView({
    lines,
    takhfif: '5000',
    maliat: '0',
    mablaghKolBedoneTakhfif: String(gross),
    mablaghKol: String(gross - 5000),
    payments: [{ label: 'نقد', mablagh: String(gross - 5000) }],
  });
  const options = { template: 'jadvali', header: 'خیابان آزادی، پلاک ۱۲\nتلفن ۰۲۱-۱۲۳۴۵۶۷۸', footer: '', companyLogo: null };
  return documentHtml(renderReceiptHtml(view, options), receiptBodyClass('jadvali'), false, { widthMm: 80, contentMm: 72 });
}
