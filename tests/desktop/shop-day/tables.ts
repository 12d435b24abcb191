// A table's order: opened from the tables page, sent to the kitchen in two rounds, moved to
// another table and settled by card.
import assert from 'node:assert/strict';

import type { Day } from './day';
import { saleReady } from './opening';
import { rowsScript } from './register';
import { choose, scan, submitCard } from './sales';

const BAR = 'app-sale-page .miz-bar';

const tableOrders = async (day: Day) =>
  (await day.register.rows<{ mizName: string; cart: { lines: { kalaName: string }[] } }>('tableOrder')).map((o) => ({
    miz: o.mizName,
    lines: o.cart.lines.map((l) => l.kalaName),
  }));

async function addByCode(day: Day, code: string, name: string): Promise<void> {
  await scan(day, code, (seen) => seen.some((l) => l.name === name), name);
}

export async function tableOrder(day: Day): Promise<void> {
  const { register: r } = day;
  await r.open('/miz', 'app-miz-page .tile');
  await r.press('app-miz-page .tile', /میز ۱/);
  await r.waitText(`${BAR} span`, '🍽️ میز ۱');
  await saleReady(day);

  await addByCode(day, '501', 'چلوکباب کوبیده');
  await addByCode(day, '503', 'قهوه اسپرسو');
  await r.press(`${BAR} button`, /ارسال به آشپزخانه/);
  // One ticket for the kitchen's dish, one for the bar's coffee.
  await day.receiptOut('table 1, first round: kitchen');
  await day.receiptOut('table 1, first round: bar');

  await r.click('app-sale-page app-product-typeahead input[type=search]');
  await addByCode(day, '502', 'جوجه‌کباب');
  await r.press(`${BAR} button`, /ارسال به آشپزخانه/);
  // Only what was added since the first round: the kitchen's second dish.
  await day.receiptOut('table 1, second round: kitchen');

  await r.press(`${BAR} button`, /انتقال به میز دیگر/);
  await r.press('app-miz-transfer-dialog button', 'میز ۳');
  await r.waitText(`${BAR} span`, '🍽️ میز ۳');
  await r.waitFor(
    'the order kept under table 3 alone',
    `const all = await (${rowsScript})('tableOrder'); return all.length === 1 && all[0].mizName === 'میز ۳';`,
  );
  assert.deepEqual(await tableOrders(day), [{ miz: 'میز ۳', lines: ['چلوکباب کوبیده', 'قهوه اسپرسو', 'جوجه‌کباب'] }]);

  await r.click('app-sale-page app-product-typeahead input[type=search]');
  await choose(day, 'pos');
  // The settled table is free again, and the register goes back to the tables.
  await submitCard(day, {
    then: async () => {
      await r.waitText('app-miz-page', /میز ۳ سالن اصلی آزاد/);
    },
  });
  const sale = (await r.rows('sale')).at(-1)!;
  assert.equal(sale['mizName'], 'میز ۳');
  assert.deepEqual(await tableOrders(day), []);
  await r.open('/sale', 'app-sale-page');
  await saleReady(day);
}
