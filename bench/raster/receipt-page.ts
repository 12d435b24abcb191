// A 30-line receipt in the "jadvali" layout at 72 mm: the style sheet and structure the document
// pages use, with made-up shop data.
const STYLE = `
* { box-sizing: border-box; }
html, body { margin: 0; }
body { font-family: Tahoma, Vazirmatn, sans-serif; width: 72mm; padding: 3mm 1.5mm; font-size: 11px; color: #000; }
.center { text-align: center; }
.row { display: flex; justify-content: space-between; gap: 6px; }
.hr { border-top: 1px dashed #000; margin: 4px 0; }
table { width: 100%; border-collapse: collapse; font-size: 10.5px; }
td { padding: 2px 0; vertical-align: top; }
.total-row { font-weight: bold; font-size: 13px; }
.muted { color: #000; font-size: 11px; }
.grid { width: 100%; border-collapse: collapse; margin: 2px 0; }
.grid th, .grid td { border: 1px solid #000; padding: 2px 3px; text-align: center; }
.grid th { background: #000; color: #fff; font-weight: bold; }
.grid td.name { text-align: right; }
.grid td.num { text-align: left; white-space: nowrap; }
.grid.sum td { text-align: right; }
.grid.sum td.num { text-align: left; }
.grid.sum tr.total-row td { font-size: 13px; background: #000; color: #fff; }
.header-text { white-space: pre-line; font-size: 11px; }
.footer-text { white-space: pre-line; font-weight: bold; }
.brand-line { margin-top: 2mm; padding-top: 1.5mm; border-top: 1px dashed #000; font-size: 10px; text-align: center; }
.receipt-top { position: relative; }
`;

const fa = (n: number) => n.toLocaleString('fa-IR', { useGrouping: false });
const rial = (n: number) => n.toLocaleString('fa-IR');
const row = (label: string, value: string) => `<div class="row"><span>${label}</span><span>${value}</span></div>`;
const sumRow = (label: string, amount: number, cls = '') =>
  `<tr${cls ? ` class="${cls}"` : ''}><td>${label}</td><td class="num">${rial(amount)}</td></tr>`;

export function jadvaliReceipt(lineCount: number): string {
  const lines = Array.from({ length: lineCount }, (_, i) => {
    const qty = 1 + (i % 4);
    const price = 12_500 + i * 3_250;
    return { name: `کالای آزمایشی شمارهٔ ${fa(i + 1)}`, qty, price, total: qty * price };
  });
  const gross = lines.reduce((n, l) => n + l.total, 0);
  const body =
    '<div class="center receipt-top"><div style="font-weight:bold;font-size:14px">فروشگاه نمونه</div>' +
    '<div class="header-text">خیابان آزادی، پلاک ۱۲\nتلفن ۰۲۱-۱۲۳۴۵۶۷۸</div>' +
    '<div class="muted">صندوق ۱</div><div class="muted">رسید فروش</div></div>' +
    '<div class="hr"></div>' +
    row('شماره', 'P1-۰۰۰۱۲۳') + row('تاریخ', '۱۴۰۴/۰۱/۰۱ ۱۲:۳۵') + row('اپراتور', 'مریم رضایی') + row('مشتری', 'مشتری عمومی') +
    '<table class="grid"><tr><th>#</th><th>کالا</th><th>تعداد</th><th>فی</th><th>جمع</th></tr>' +
    lines
      .map((l, i) => `<tr><td>${fa(i + 1)}</td><td class="name">${l.name}</td><td>${fa(l.qty)}</td>` +
        `<td class="num">${rial(l.price)}</td><td class="num">${rial(l.total)}</td></tr>`)
      .join('') +
    '</table>' +
    `<table class="grid sum">${sumRow('جمع', gross)}${sumRow('تخفیف', 5_000)}${sumRow('قابل پرداخت', gross - 5_000, 'total-row')}</table>` +
    `<table class="grid sum">${sumRow('نقد', gross - 5_000)}</table>` +
    '<div class="center muted footer-text">با تشکر از خرید شما</div>' +
    '<div class="brand-line">سامانهٔ هوشمند مالی سور ملین</div>';
  return `<!doctype html><html lang="fa" dir="rtl"><head><meta charset="utf-8"><style>${STYLE}</style></head><body>${body}</body></html>`;
}
