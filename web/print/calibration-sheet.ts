import { BOLD_14, block, rowHtml } from './html-parts';
import { digits } from './print-text';

const CALIBRATION_STYLE =
  'body.calib { padding: 0; }\n' +
  '.frame { border: 0.6mm solid #000; padding: 2mm 1.5mm; }\n' +
  '.ruler { position: relative; height: 8mm; border-bottom: 0.3mm solid #000; margin-bottom: 2mm; }\n' +
  '.ruler i { position: absolute; bottom: 0; width: 0.3mm; background: #000; }\n' +
  '.ruler b { position: absolute; bottom: 4.4mm; font-size: 8px; }\n' +
  '.fill { background: #000; color: #fff; text-align: center; font-weight: bold; padding: 1.5mm 0; margin: 2mm 0; }';

/** How far from the paper's left edge a label stops being centred on its tick, in millimetres. */
const LABEL_ROOM_MM = 1.5;
/**
 * The ticks' width, in millimetres: a little over a pixel of the page, so that no engine snaps a
 * tick to no width at all (WebKitGTK does with a quarter of a millimetre).
 */
const TICK_MM = 0.3;

/**
 * A millimetre ruler across the printable width, with a label every 10 mm: tick d is centred d mm
 * from the column's right edge, where the print starts, so the last tick that prints tells how
 * much of the column the head reaches. The ticks and labels at both ends keep on the column: the
 * first and the last tick lie against their edge, a label is centred on its tick, but the one at
 * 0 starts at the edge and one close to the far edge ends there.
 */
function ruler(contentMm: number): string {
  const whole = Math.floor(contentMm);
  let marks = '';
  for (let d = 0; d <= whole; d++) {
    const height = d % 10 === 0 ? 4 : d % 5 === 0 ? 2.6 : 1.4;
    const at = Math.round(Math.min(Math.max(d - TICK_MM / 2, 0), contentMm - TICK_MM) * 100) / 100;
    marks += `<i style="right:${at}mm;height:${height}mm"></i>`;
  }
  for (let d = 0; d <= whole; d += 10) {
    const place = d === 0 ? 'right:0' : contentMm - d < LABEL_ROOM_MM ? 'left:0' : `right:${d}mm;transform:translateX(50%)`;
    marks += `<b style="${place}">${digits(String(d))}</b>`;
  }
  return `<div class="ruler">${marks}</div>`;
}

/**
 * The body of the sheet that shows whether the printable width C is right: a ruler across the
 * whole column to read how much is cut off, then a frame and a black band that should reach both
 * edges.
 */
export function calibrationSheetHtml(contentMm: number): string {
  return (
    `<style>\n${CALIBRATION_STYLE}\n</style>` +
    ruler(contentMm) +
    block(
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
