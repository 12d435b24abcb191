// The card-reader section's form rules, its notes and the texts of a transaction line, as plain
// functions under the component.
import { figureRefusal, formatRial, normalizeDigits, readTypedMoney, toFa } from '../../text';
import type { CardReaderConfig, CardTxn, Money, ServerId } from '../../store';
import { providerKinds } from './card-providers';
import type { ChargeResult } from './card-reader.service';
import { SIMULATOR_PROVIDER } from './card-reply';

const PAX_PROVIDER = 3;

/** What the fields of one terminal hold while they are edited; numbers as typed. */
export interface CardReaderDraft {
  provider: number;
  kind: CardReaderConfig['kind'];
  ip: string;
  port: string;
  serialPort: string;
  comNumber: string;
  timeoutSec: string;
}

export interface CardReaderForm {
  id: ServerId;
  name: string;
  config: CardReaderDraft;
  /** Nothing changed since the last save (or the opening). */
  saved: boolean;
  note: string | null;
  testing: boolean;
}

export const COM_NUMBER_RANGE = 'شمارهٔ پورت COM باید بین ۱ تا ۱۰ باشد.';
/** The refusal of a serial port, with an example of how this system names one ("COM3", "/dev/ttyUSB0"). */
export function serialPortForm(example: string): string {
  return `پورت سریال را مثل ${example} بنویسید.`;
}
export const BAD_IP = 'IP کارتخوان را درست وارد کنید (مثل 192.168.1.50).';
export const BAD_PORT = 'پورت را از منوی شبکهٔ خود کارتخوان وارد کنید.';
export const SAVED_NOTE = 'ذخیره شد. با «پرداخت آزمایشی» اتصال را امتحان کنید.';
export const REMOVED_NOTE = 'اتصال برداشته شد؛ پرداخت این کارتخوان دستی ثبت میشود.';
export const NOT_SAVED_NOTE = 'تنظیمات این کارتخوان ذخیره نشد؛ دوباره تلاش کنید.';
export const TEST_AMOUNT_NEEDED = 'مبلغ آزمایشی را به ریال وارد کنید.';
/** The test amount's field, as the section labels it. */
export const TEST_AMOUNT_FIELD = 'مبلغ پرداخت آزمایشی';
export const TEST_SENT = 'مبلغ به کارتخوان فرستاده شد؛ کارت را بکشید…';
const REVIEW_HINT = ' — در فهرست «پرداختهای نیازمند بررسی» تکلیفش را روشن کنید.';

function numberText(value: number | null | undefined): string {
  return value === null || value === undefined ? '' : String(value);
}

/** The defaults overlaid by the stored settings of the terminal. */
export function draftOf(stored: CardReaderConfig | undefined): CardReaderDraft {
  return {
    provider: stored?.provider ?? 0,
    kind: stored?.kind ?? 'lan',
    ip: stored?.ip ?? '',
    port: numberText(stored?.port),
    serialPort: stored?.serialPort ?? '',
    comNumber: numberText(stored?.comNumber),
    timeoutSec: numberText(stored?.timeoutSec ?? 120),
  };
}

/** A new provider keeps the kind only when the provider offers it; the simulator has its address. */
export function withProvider(draft: CardReaderDraft, provider: number): CardReaderDraft {
  const kinds = providerKinds(provider);
  const next = { ...draft, provider, kind: kinds.includes(draft.kind) ? draft.kind : kinds[0] };
  if (provider === SIMULATOR_PROVIDER && !draft.ip.trim()) Object.assign(next, { ip: '127.0.0.1', port: '18500' });
  return next;
}

/** A whole number typed in any digits, or null. */
function typedInteger(text: string): number | null {
  const normal = normalizeDigits(text).trim();
  return /^[0-9]+$/.test(normal) ? Number(normal) : null;
}

function inRange(value: number | null, low: number, high: number): value is number {
  return value !== null && value >= low && value <= high;
}

/**
 * The wait in whole seconds, 30 to 300; 120 when empty, 0 or not a number. A wait is typed in
 * decimal digits only (in any script): a fraction, a sign, hex or an exponent counts as none.
 */
export function savedTimeoutSec(text: string): number {
  const value = typedInteger(text);
  const seconds = value !== null && value !== 0 ? value : 120;
  return Math.min(300, Math.max(30, seconds));
}

/**
 * A serial port as Windows names it ("COM3", in any letter case) or as this system does: a
 * terminal device such as "/dev/ttyS0", "/dev/ttyUSB0" or "/dev/ttyACM0". Either is passed on as typed.
 */
function isSerialPort(port: string): boolean {
  return /^COM[0-9]+$/i.test(port) || /^\/dev\/tty[A-Za-z0-9]+$/.test(port);
}

/**
 * An IPv4 address typed in any digits, with "." or "٫" between its parts, in ASCII and without
 * leading zeros ("192.168.001.050" is 192.168.1.50, which the bridge could otherwise read as octal
 * or refuse); null unless four parts of 0 to 255.
 */
function typedIp(text: string): string | null {
  const parts = normalizeDigits(text).trim().replaceAll('٫', '.').split('.');
  const valid = parts.length === 4 && parts.every((part) => /^[0-9]{1,3}$/.test(part) && Number(part) <= 255);
  return valid ? parts.map((part) => String(Number(part))).join('.') : null;
}

/**
 * The settings to store, checked in order; the note of the first failed check otherwise. No
 * provider means the terminal is entered by hand and its entry is removed (`config` null). The
 * serial port's note names `serialPortExample`, the way this system names a port.
 */
export function checkDraft(draft: CardReaderDraft, serialPortExample: string): { config: CardReaderConfig | null } | { note: string } {
  if (!draft.provider) return { config: null };
  const comNumber = typedInteger(draft.comNumber);
  const port = typedInteger(draft.port);
  const ip = typedIp(draft.ip);
  const serialPort = draft.serialPort.trim();
  if (draft.provider === PAX_PROVIDER) {
    if (!inRange(comNumber, 1, 10)) return { note: COM_NUMBER_RANGE };
  } else if (draft.kind === 'serial') {
    if (!isSerialPort(serialPort)) return { note: serialPortForm(serialPortExample) };
  } else {
    if (ip === null) return { note: BAD_IP };
    if (!inRange(port, 1, 65535)) return { note: BAD_PORT };
  }
  return {
    config: {
      provider: draft.provider,
      kind: draft.kind,
      ip: draft.kind === 'lan' && draft.provider !== PAX_PROVIDER ? (ip ?? draft.ip) : draft.ip,
      port,
      serialPort,
      comNumber,
      timeoutSec: savedTimeoutSec(draft.timeoutSec),
    },
  };
}

/**
 * The test amount in rials, read as every money field is (`readTypedMoney`), or the note that
 * refuses it: none typed, or a figure the terminal must never be sent (a decimal point, a sign, an
 * exponent, more than 15 digits).
 */
export function testAmountOf(text: string): { readonly ok: true; readonly amount: Money } | { readonly ok: false; readonly note: string } {
  const reading = readTypedMoney(text);
  if (!reading.ok) return { ok: false, note: figureRefusal(TEST_AMOUNT_FIELD, reading.problem) };
  return reading.value === '0' ? { ok: false, note: TEST_AMOUNT_NEEDED } : { ok: true, amount: reading.value };
}

export function realTestQuestion(amount: Money): string {
  return `این یک پرداخت واقعی است و ${formatRial(amount)} ریال از کارت کسر میشود. ادامه میدهید؟`;
}

export const DECIDED_IN_REVIEW = 'پاسخ کارتخوان پس از تعیین تکلیف این پرداخت در فهرست بررسی رسید و کنار همان تعیین تکلیف ثبت شد.';
export const APPROVED_AFTER_REVIEW =
  'کارتخوان پس از تعیین تکلیف این پرداخت در فهرست بررسی آن را تأیید کرد؛ مبلغ کسر شده است و در فهرست «پرداختهای نیازمند بررسی» آمده است.';

const orDash = (value: string | null | undefined) => value || '—';

/**
 * What the review list advises for a paid charge no sale took: while a cart still holds it, that
 * cart, by name, takes it at its next «ثبت و پرداخت» without a second swipe; once its cart is gone
 * (sold, emptied, cancelled, closed) no submission takes it any more, and only a refund settles it.
 */
export function unusedPaidHint(cartName: string | null): string {
  if (cartName === null) {
    return 'سبدِ این پرداخت دیگر باز نیست و هیچ «ثبت و پرداختی» آن را برنمیدارد؛ مبلغ را به مشتری برگردانید و ببندید.';
  }
  return `این پرداخت برای سبدِ «${cartName}» نگه داشته شده است: با «ثبت و پرداخت» همان سبد بدون کشیدن دوبارهٔ کارت ثبت میشود، یا مبلغ را به مشتری برگردانید و ببندید.`;
}

export function testNote(result: ChargeResult): string {
  if (result.kind === 'paid') {
    const { terminalId, referenceNumber, traceNumber } = result.txn;
    return `موفق ✓ ترمینال ${orDash(terminalId)} · مرجع ${orDash(referenceNumber)} · پیگیری ${orDash(traceNumber)} — با رسید کارتخوان مقایسه کنید.`;
  }
  if (result.kind === 'failed') return `ناموفق: ${result.message}`;
  if (result.kind === 'decided') {
    // A late answer is kept beside the verdict; one that makes the charge paid and unused, or puts
    // it in doubt again, changes what the review list asks.
    if (result.txn.status === 'approved') return APPROVED_AFTER_REVIEW;
    if (result.txn.status === 'uncertain') return uncertainTestNote(result.txn.message ?? '');
    return DECIDED_IN_REVIEW;
  }
  return uncertainTestNote(result.txn.message ?? '');
}

/** Also for a test that ended in an error: its attempt may still be open and is then reviewed. */
export function uncertainTestNote(message: string): string {
  return `نتیجه نامشخص: ${message}${REVIEW_HINT}`;
}

/** A test charge that did its job; the history leaves it out. */
export function isUsedTest(txn: CardTxn): boolean {
  return txn.orderRef.startsWith('test:') && txn.status === 'used';
}

const CARD_TIME = new Intl.DateTimeFormat('fa-IR-u-nu-latn', {
  month: '2-digit',
  day: '2-digit',
  hour: '2-digit',
  minute: '2-digit',
  hourCycle: 'h23',
});

/** Month and day of the Solar Hijri calendar with the hour and minute, in Persian digits. */
export function cardTime(time: string): string {
  const date = new Date(time);
  return Number.isNaN(date.getTime()) ? '' : toFa(CARD_TIME.format(date));
}
