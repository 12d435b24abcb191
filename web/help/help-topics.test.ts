import { readFileSync } from 'node:fs';
import { join } from 'node:path';

import { helpTopics, type HelpTopic } from './help-topics';

// Each topic's id and title, and the parts it has: I intro, S steps, L items, T tip, W warning,
// with the number of steps and items.
const expected: ReadonlyArray<[string, string, string]> = [
  ['start', 'شروع کار: فعالسازی و ورود', 'I, S3, T, W'],
  ['shift', 'شیفت (باز کردن، ورود/خروج وجه، گزارش X/Z)', 'I, S5, W'],
  ['approval', 'نقشها و تأیید مدیر', 'I, L4'],
  ['sale', 'ثبت فروش', 'S8, L5'],
  ['search', 'جستجوی کالا و تعداد از پیش تعیینشده', 'L3'],
  ['tabs', 'فاکتورهای موازی (تب)', 'I, L3'],
  ['draft', 'بازیابی پس از قطع برق/رفرش', 'I, L3'],
  ['payment', 'روشهای پرداخت، نقد سریع و گرد کردن', 'L7, W'],
  ['card-reader', 'اتصال کارتخوان به برنامه (پرداخت خودکار)', 'I, S6, L8, T, W'],
  ['card-reader-list', 'کارتخوانهای قابل اتصال و نکات هر کدام', 'I, L9'],
  ['card-reader-trouble', 'رفع اشکال اتصال کارتخوان', 'L8'],
  ['hold', 'نگهداشتن فاکتور', 'I'],
  ['movaghat', 'ثبت موقت (فروش بدون پرداخت)', 'I, S3, L2, W'],
  ['edit', 'ویرایش فاکتور موقت / ابطال فاکتور قطعی', 'I, S2, L3, W'],
  ['customer', 'مشتری (طرف حساب)', 'L3'],
  ['return', 'برگشت از فروش (مرجوعی)', 'S4, L2, T'],
  ['miz', 'میزها و آشپزخانه (رستوران)', 'S4, L1, W'],
  ['hazine', 'دریافت و پرداخت', 'I, S3, T'],
  ['daryaft-pardakht', 'دریافت و پرداخت: روشها (نقد، کارتخوان، حواله، چک)', 'I, L4, W'],
  ['sefaresh', 'سفارش بازاریاب', 'I, S5, L1'],
  ['ghabz', 'قبض خروج انباردار', 'I, S3, L2'],
  ['har-forosh', 'حالت «حواله و قبض برای هر فروش»', 'I, L4'],
  ['sync', 'آفلاین و همگامسازی', 'I, L8, W'],
  ['ruz', 'گزارش و بستن روز', 'L5, T'],
  ['settings', 'تنظیمات دستگاه', 'L10'],
  ['print', 'راهاندازی چاپگر رسید (پرینتر حرارتی)', 'I, S10, T, W'],
  ['windows', 'برنامهٔ نصبی (ویندوز، مک، لینوکس، اندروید)', 'I, S6, L4, T, W'],
  ['trouble', 'رفع اشکال', 'L5'],
];

// The files holding the words of the pages each topic speaks of. A topic quotes («…») the names of
// the buttons, fields, labels and pages it tells the operator to look for; each must be on one of
// these pages or in the shell's navigation, which names every page.
const NAV = 'web/frame/shell/shell-nav.ts';
const SALE = 'web/sale/page/sale-page.html';
const SALES = 'web/history/sales-list-page.ts';
const DETAIL = 'web/history/sale-detail-page.ts';
const SETTINGS = 'web/reference/settings/settings-page.html';
const PAGE_FILES: Readonly<Record<string, readonly string[]>> = {
  start: ['web/sync/activation-page.ts', 'web/access/login/operator-login-page.html', 'web/frame/shell/shell.html'],
  shift: ['web/shift/shift-page.ts'],
  approval: [],
  sale: [SALE, 'web/print/receipt-prompt.ts'],
  search: [SALE],
  tabs: ['web/sale/page/tabs/cart-tabs-bar.ts'],
  draft: [],
  payment: [SALE],
  'card-reader': ['web/payment/card/card-reader-settings.html', 'web/payment/card/card-overlay.ts', SALE],
  'card-reader-list': [],
  'card-reader-trouble': [],
  hold: [SALE],
  movaghat: [SALE, SALES, DETAIL],
  edit: [DETAIL, 'web/history/sale-text.ts'],
  customer: ['web/sale/customer/picker/customer-picker-dialog.html', 'web/reference/customer-page.ts'],
  return: [DETAIL, SALES],
  miz: ['web/reference/miz-page.ts', SALE],
  hazine: ['web/documents/hazine-page.ts', 'web/documents/hazine-page-model.ts'],
  'daryaft-pardakht': ['web/documents/hazine-page.ts'],
  sefaresh: ['web/documents/sefaresh-page.html'],
  ghabz: ['web/documents/ghabz-page.ts'],
  'har-forosh': [],
  sync: ['web/sync/sync-page.ts'],
  ruz: ['web/shift/ruz-page.ts'],
  settings: [SETTINGS],
  print: [SETTINGS, 'web/reference/settings/printer-settings.ts'],
  windows: [SETTINGS, 'web/updates/desktop-downloads.ts'],
  trouble: ['web/sync/sync-page.ts', 'web/shift/ruz-page.ts'],
};

const oneSpaced = (text: string) => text.replace(/\s+/g, ' ');
const pageWords = (files: readonly string[]) =>
  oneSpaced([NAV, ...files].map((file) => readFileSync(join(process.cwd(), file), 'utf8')).join('\n'));
const quotedIn = (topic: HelpTopic) =>
  [topic.intro, topic.tip, topic.warning, ...(topic.steps ?? []), ...(topic.items ?? [])]
    .flatMap((text) => [...(text ?? '').matchAll(/«([^»]+)»/g)].map((match) => oneSpaced(match[1]!)));

/** The same notation read off a topic, so a missing, extra or empty part shows in the failure. */
function partsOf(topic: HelpTopic): string {
  const parts: string[] = [];
  if (topic.intro) parts.push('I');
  if (topic.steps) parts.push(`S${topic.steps.length}`);
  if (topic.items) parts.push(`L${topic.items.length}`);
  if (topic.tip) parts.push('T');
  if (topic.warning) parts.push('W');
  return parts.join(', ');
}

describe('help topics', () => {
  it('are the 28 topics in order, with unique ids and their exact titles', () => {
    expect(helpTopics.map((t) => [t.id, t.title])).toEqual(expected.map(([id, title]) => [id, title]));
    expect(new Set(helpTopics.map((t) => t.id)).size).toBe(28);
  });

  it.each(expected)('%s (%s) has the parts %s', (id, _title, parts) => {
    expect(partsOf(helpTopics.find((t) => t.id === id)!)).toBe(parts);
  });

  it('say for every topic which pages it speaks of', () => {
    expect(Object.keys(PAGE_FILES)).toEqual(helpTopics.map((t) => t.id));
  });

  it.each(helpTopics.map((t) => [t.id, t] as const))('%s quotes only names its pages show', (id, topic) => {
    const words = pageWords(PAGE_FILES[id] ?? []);
    expect(quotedIn(topic).filter((name) => !words.includes(name))).toEqual([]);
  });

  it('have no empty intro, step, item, tip or warning', () => {
    const texts = helpTopics.flatMap((t) => [t.intro, t.tip, t.warning, ...(t.steps ?? []), ...(t.items ?? [])]);
    expect(texts.filter((text) => text !== undefined && text.trim() === '')).toEqual([]);
  });
});
