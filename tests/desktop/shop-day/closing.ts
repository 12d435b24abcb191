// The evening: cash taken out for errands, the X report, the shift closed with a note count and its Z report printed, the day
// closed on the server.
import assert from 'node:assert/strict';

import { shiftReport } from '../../../tools/stand-in/reports';
import type { Day } from './day';
import { rials } from './counter';
import { rowsScript } from './register';

const SHIFT = 'app-shift-page';

/** The X report's local figures as the page shows them, by caption. */
async function xFigures(day: Day): Promise<Record<string, bigint>> {
  const pairs = await day.host.run<[string, string][]>(
    `return [...document.querySelectorAll(args[0])].map((cell) => [cell.querySelector('span').textContent.trim(), cell.querySelector('strong').textContent.trim()]);`,
    `${SHIFT} section.x-report .grid > div`,
  );
  return Object.fromEntries(pairs.map(([caption, value]) => [caption, rials(value)]));
}

function serverShift(day: Day) {
  const device = day.standIn.shop.devices().find((d) => d.dastgah['id'] === '11')!;
  return { device, shift: [...device.docsOf('shift').values()].at(-1)! };
}

export async function closeTheDay(day: Day): Promise<void> {
  const { register: r } = day;
  await r.open('/shift', `${SHIFT} section.x-report`);
  // Cash for the shop's errands leaves the drawer before the report.
  await r.press(`${SHIFT} section.cash-movement button`, 'خروج وجه');
  await r.fill(`${SHIFT} input[name=jabejaeiAmount]`, '120000');
  await r.fill(`${SHIFT} input[name=jabejaeiElat]`, 'خرید لوازم');
  await r.press(`${SHIFT} section.cash-movement button`, 'ثبت');
  await r.waitFor('the cash movement stored', `return (await (${rowsScript})('jabejaeiVajh')).length === 1`);
  await r.waitText('app-shell .shell__pending span', '🔄 ۰', 60_000);
  await r.press(`${SHIFT} section.x-report button`, 'نمایش گزارش X');
  await r.waitText(`${SHIFT} section.x-report .server-line`, /^سرور: مبلغ سیستمی -?[۰-۹,]+$/);
  const local = await xFigures(day);
  const { device, shift } = serverShift(day);
  const server = shiftReport(device, shift);
  const figures: [string, string][] = [
    ['تعداد فروش', 'tedadForosh'],
    ['جمع فروش', 'jameForosh'],
    ['تعداد برگشت', 'tedadBargasht'],
    ['جمع برگشت', 'jameBargasht'],
    ['باطلشده', 'tedadBatel'],
    ['نقد فروش', 'naghdForosh'],
    ['مبلغ سیستمی (محلی)', 'mablaghSystem'],
  ];
  assert.deepEqual(
    figures.map(([caption]) => [caption, local[caption]]),
    figures.map(([caption, key]) => [caption, BigInt(String(server[key]))]),
    "the shift's figures differ from the server's",
  );
  await r.press(`${SHIFT} section.x-report button`, 'چاپ گزارش X');
  await day.receiptOut('X report');

  // The count: two 500,000 notes and three 100,000 notes, and 25,000 in coins.
  await r.press(`${SHIFT} section.shift-close button`, 'شروع شمارش و بستن شیفت');
  await r.fill(`${SHIFT} input[data-denomination="500000"]`, '2');
  await r.fill(`${SHIFT} input[data-denomination="100000"]`, '3');
  await r.fill(`${SHIFT} input[name=sayer]`, '25000');
  await r.press(`${SHIFT} section.shift-close button`, /تأیید و بستن شیفت/);
  await r.press('app-confirm-dialog [role=dialog] button', 'بله، شیفت را ببند');
  await r.waitFor('the shift closed', `return !!document.querySelector(args[0])`, `${SHIFT} input[name=mojodiAvalie]`);
  await day.receiptOut('Z report');

  await r.waitText('app-shell .shell__pending span', '🔄 ۰', 60_000);
  const closed = serverShift(day);
  const z = shiftReport(closed.device, closed.shift);
  assert.equal(z['mablaghShomaresh'], '1325000');
  assert.equal(z['mablaghSystem'], local['مبلغ سیستمی (محلی)']!.toString());

  await r.open('/ruz', 'app-ruz-page');
  await r.press('app-ruz-page button', 'بستن روز');
  await r.press('app-confirm-dialog [role=dialog] button', 'بله، روز را ببند');
  await r.waitText('app-ruz-page', /روز سرور وضعیت بسته/);
  assert.equal(closed.device.closedDays.length, 1, 'the server closed no day');
}
