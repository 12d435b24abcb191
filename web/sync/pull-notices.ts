// The sync page's lines about what a pull had to leave aside: records the server sent without
// the key they are stored under, records the register cannot read, and a company logo the device refused.
import { toFa } from '../text';
import type { RefusedLogo } from '../store';
import { pullLabel } from './pull-labels';

export function skippedRecordsNotice(entity: string, count: number): string {
  return `${toFa(count)} رکورد «${pullLabel(entity)}» بدون شناسه از سرور رسید و کنار گذاشته شد.`;
}

/** How many records a notice names before it only counts the rest. */
const NAMED_AT_MOST = 5;

/** Records of an entity the register cannot read and leaves out of its lists, counted and named. */
export function unreadableRecordsNotice(entity: string, labels: readonly string[]): string {
  const named = labels.slice(0, NAMED_AT_MOST).join('، ');
  const rest = labels.length > NAMED_AT_MOST ? ` و ${toFa(labels.length - NAMED_AT_MOST)} رکورد دیگر` : '';
  return `${toFa(labels.length)} رکورد «${pullLabel(entity)}» خوانده نشد و در فهرستها نیامد: ${named}${rest}. آنها را در پنل مدیریت اصلاح کنید.`;
}

const NOT_FETCHED_AGAIN = 'تا لوگوی دیگری در پنل مدیریت ثبت نشود، دوباره دریافت نمیشود.';

export function refusedLogoNotice(refused: RefusedLogo, maxBytes: number): string {
  const why =
    refused.reason === 'size'
      ? `حجم آن ${toFa(Math.ceil(refused.bytes / 1024))} کیلوبایت است و بیش از ${toFa(maxBytes / 1024)} کیلوبایت پذیرفته نمیشود`
      : 'فقط تصویر PNG یا JPEG پذیرفته میشود';
  return `لوگوی شرکت پذیرفته نشد: ${why}؛ ${NOT_FETCHED_AGAIN}`;
}
