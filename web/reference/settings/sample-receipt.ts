import type { ReceiptView } from '../../print';

/** The sale receipt of the test print: two lines, a discount of the whole and one cash payment. */
export function sampleReceiptView(companyName: string | null, dastgahName: string | null, now: Date): ReceiptView {
  return {
    shomareDastgah: '1001',
    tarikh: now.toISOString(),
    companyName: companyName || 'نام شرکت',
    dastgahName: dastgahName || 'صندوق',
    karbarName: 'چاپ آزمایشی',
    customerLabel: 'مشتری عمومی',
    mizName: null,
    noe: 'forosh',
    lines: [
      { kalaName: 'کالای نمونه یک', vahedName: 'عدد', teadad: '2.000', mablaghVahed: '250000', takhfif: '0', total: '500000' },
      {
        kalaName: 'کالای نمونه با نام بلندتر',
        vahedName: 'عدد',
        teadad: '1.000',
        mablaghVahed: '1800000',
        takhfif: '0',
        total: '1800000',
      },
    ],
    takhfif: '100000',
    maliat: '0',
    mablaghKolBedoneTakhfif: '2300000',
    mablaghKol: '2200000',
    payments: [{ label: 'نقد', mablagh: '2200000' }],
    voided: false,
    voidReason: null,
  };
}
