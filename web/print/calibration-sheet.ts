import { BOLD_14, block, rowHtml } from './html-parts';
import { digits } from './print-text';

const CALIBRATION_STYLE =
  'body.calib { padding: 0; }\n' +
  '.frame { border: 0.6mm solid #000; padding: 2mm 1.5mm; }\n' +
  '.ruler { position: relative; height: 8mm; border-bottom: 0.3mm solid #000; margin-bottom: 2mm; }\n' +
  '.ruler i { position: absolute; bottom: 0; width: 0.25mm; background: #000; }\n' +
  '.ruler b { position: absolute; bottom: 4.4mm; font-size: 8px; transform: translateX(50%); }\n' +
  '.fill { background: #000; color: #fff; text-align: center; font-weight: bold; padding: 1.5mm 0; margin: 2mm 0; }';

/** A millimetre ruler across the printable width, with a label every 10 mm. */
function ruler(contentMm: number): string {
  const whole = Math.floor(contentMm);
  let marks = '';
  for (let d = 0; d <= whole; d++) {
    const height = d % 10 === 0 ? 4 : d % 5 === 0 ? 2.6 : 1.4;
    marks += `<i style="right:${d}mm;height:${height}mm"></i>`;
  }
  for (let d = 0; d <= whole; d += 10) marks += `<b style="right:${d}mm">${digits(String(d))}</b>`;
  return `<div class="ruler">${marks}</div>`;
}

/**
 * The body of the sheet that shows whether the printable width C is right: a frame and a black
 * band that should reach both edges, and a ruler to read how much is cut off.
 */
export function calibrationSheetHtml(contentMm: number): string {
  return (
    `<style>\n${CALIBRATION_STYLE}\n</style>` +
    block(
      ruler(contentMm) +
        block('چاپ آزمایشی لبهها', 'center', BOLD_14) +
        block(`عرض چاپ: ${digits(String(contentMm))} میلیمتر`, 'fill') +
        rowHtml('راست ◀', '▶ چپ') +
        block(
          '<div>اگر کادر دور برگه از هر دو طرف کامل چاپ شده و نوار سیاه تا لبهها رسیده، تنظیم درست است.</div>' +
            '<div>اگر لبهای بریده شده، عرض چاپ را در «تنظیمات» کمتر کنید؛ اگر حاشیهٔ سفید زیاد است، بیشترش کنید.</div>',
          'muted',
          'margin-top:2mm;line-height:1.7',
        ),
      'frame',
    )
  );
}
