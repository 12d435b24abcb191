// What is sent to the card-reader bridge and how its answer is read. Pure functions, so every
// rule about money and doubt can be checked without a store or a host.
import { normalizeDigits, toFa } from '../../text';
import type { CardReaderConfig, CardTxn, CardTxnStatus, Money } from '../../store';

export const SIMULATOR_PROVIDER = 6;
export const NO_REFERENCE = 'کارتخوان تأیید داد اما شمارهٔ مرجع برنگرداند؛ رسید کارتخوان را بررسی کنید.';
export const REFERENCE_REUSED = 'شمارهٔ مرجع این تراکنش قبلاً برای پرداخت دیگری ثبت شده است؛ بررسی کنید.';
export const CONNECTION_LOST = 'ارتباط با برنامهٔ کارتخوان قطع شد: ';
/**
 * The message of an approval the terminal gave after an operator had said the card was not
 * charged, on the sale page's question or in the review list.
 */
export const LATE_APPROVAL = 'کارتخوان پس از اعلام «پرداخت نشده» از سوی اپراتور، پرداخت را تأیید کرد؛ مبلغ از کارت کسر شده است.';

/** The message of an attempt an operator had said was paid when the terminal then refused it. */
export function lateRefusal(terminalMessage: string | null): string {
  const said = terminalMessage ? `: ${terminalMessage}` : '';
  return `کارتخوان پس از اعلام «پرداخت شده» از سوی اپراتور، پرداخت را رد کرد${said}؛ رسید کارتخوان را بررسی کنید.`;
}

/** The reply fields kept on a transaction. */
export type ReplyFields = Pick<CardTxn, 'message' | 'providerCode' | 'terminalId' | 'referenceNumber' | 'traceNumber' | 'paidAmount'>;

/** Whole rials above zero written without a leading zero, as every stored amount is, of at most 15 digits. */
export function isChargeableAmount(amount: unknown): amount is Money {
  return typeof amount === 'string' && /^[1-9][0-9]{0,14}$/.test(amount);
}

/**
 * A member of the bridge's reply as text. A bridge may write a number where text is meant (a
 * paid amount, a terminal id); it reads as its text. Anything else (objects, booleans) reads as
 * absent rather than failing a charge the customer may have paid.
 */
export function replyText(reply: unknown, name: string): string | null {
  if (!reply || typeof reply !== 'object') return null;
  const value = (reply as Record<string, unknown>)[name];
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return null;
}

export function replyFields(reply: unknown): ReplyFields {
  return {
    message: replyText(reply, 'message'),
    providerCode: replyText(reply, 'providerCode'),
    terminalId: replyText(reply, 'terminalId'),
    // A reference of blanks is no reference: it would pass as an approval the receipt cannot match.
    referenceNumber: trimmedOrNull(replyText(reply, 'referenceNumber')),
    traceNumber: replyText(reply, 'traceNumber'),
    paidAmount: replyText(reply, 'paidAmount'),
  };
}

/** The three outcomes the bridge can be sure of are kept; anything else may have charged. */
export function outcomeStatus(reply: unknown): CardTxnStatus {
  const outcome = reply && typeof reply === 'object' ? (reply as { outcome?: unknown }).outcome : undefined;
  return outcome === 'approved' || outcome === 'declined' || outcome === 'notSent' ? outcome : 'uncertain';
}

function withoutLeadingZeros(digits: string): string {
  return digits.replace(/^0+(?=.)/, '');
}

/**
 * Why an approval cannot be taken as paid, or null when it can. `others` is the log as it was
 * before this attempt was stored.
 */
export function approvalProblem(fields: ReplyFields, amount: Money, others: readonly CardTxn[]): string | null {
  const reference = fields.referenceNumber;
  if (!reference) return NO_REFERENCE;
  // Terminals write the amount with separators, sometimes in Persian digits; only the value counts.
  const paid = normalizeDigits(fields.paidAmount ?? '').replace(/[^0-9]/g, '');
  if (paid !== '' && withoutLeadingZeros(paid) !== withoutLeadingZeros(amount)) {
    return `مبلغ تأییدشدهٔ کارتخوان (${toFa(paid)}) با مبلغ درخواستی (${toFa(amount)}) یکی نیست؛ بررسی کنید.`;
  }
  const terminal = fields.terminalId ?? '';
  if (others.some((t) => t.referenceNumber === reference && (t.terminalId ?? '') === terminal)) return REFERENCE_REUSED;
  return null;
}

function trimmedOrNull(text: string | null | undefined): string | null {
  const trimmed = (text ?? '').trim();
  return trimmed === '' ? null : trimmed;
}

/** The longest wait the bridge is given, in whole milliseconds. */
export function chargeTimeoutMs(timeoutSec: unknown): number {
  const seconds = typeof timeoutSec === 'number' && Number.isFinite(timeoutSec) && timeoutSec !== 0 ? timeoutSec : 120;
  // Seconds with a fraction (32.2) times 1000 is not a whole number in floating point, and the
  // host replaces a wait that is not whole with its default.
  return Math.round(Math.max(30, seconds) * 1000);
}

/** The order id the terminal sees: the attempt's identity without dashes, cut to 20 characters. */
export function bridgeOrderId(clientUuid: string): string {
  return clientUuid.replace(/-/g, '').slice(0, 20);
}

/** The payload of the host's card sale command for one attempt. */
export function salePayload(config: CardReaderConfig, amount: Money, clientUuid: string, description: string) {
  return {
    settings: {
      provider: config.provider,
      kind: config.kind,
      ip: trimmedOrNull(config.ip),
      port: config.port ?? 0,
      serialPort: trimmedOrNull(config.serialPort),
      comNumber: config.comNumber ?? 0,
      timeoutMs: chargeTimeoutMs(config.timeoutSec),
      simulatorScenario: config.provider === SIMULATOR_PROVIDER ? 'SuccessfulPayment' : null,
    },
    request: {
      amount: Number(amount),
      orderId: bridgeOrderId(clientUuid),
      description,
    },
  };
}

export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** What a failed call of the host command itself stands for: the terminal may have been reached. */
export function lostConnectionReply(error: unknown): { outcome: 'uncertain'; message: string } {
  return { outcome: 'uncertain', message: CONNECTION_LOST + errorText(error) };
}
