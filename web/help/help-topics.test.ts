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

  it('have no empty intro, step, item, tip or warning', () => {
    const texts = helpTopics.flatMap((t) => [t.intro, t.tip, t.warning, ...(t.steps ?? []), ...(t.items ?? [])]);
    expect(texts.filter((text) => text !== undefined && text.trim() === '')).toEqual([]);
  });
});
