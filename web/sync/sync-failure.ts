import { toFa } from '../text';
import { serverMessageOf } from './device-api-failure';
import { pullLabel } from './pull-labels';

/** The label of a failed pull run in `lastError`. */
export const PULL_LABEL = 'دریافت اطلاعات';
/** The label of a failed push in `lastError`. */
export const PUSH_LABEL = 'ارسال اسناد';

/**
 * A failure the register itself raises, whose message is the Persian sentence the operator
 * reads after the run's label. Any other failure that is not an HTTP answer (the database
 * engine's, a bug's) is shown as a fixed Persian sentence; its own text goes to the log only.
 */
export class SyncError extends Error {
  constructor(message: string, options?: { cause?: unknown }) {
    super(message, options);
    this.name = 'SyncError';
  }
}

/** What a run shows for a failure that is neither an HTTP answer nor one of its own. */
export const INTERNAL_FAILURE = 'خطای داخلی دستگاه؛ جزئیات در گزارش برنامه ثبت شد.';

/** A page of an entity that the device could not store. */
export function storeFailedMessage(entity: string): string {
  return `ذخیرهٔ «${pullLabel(entity)}» در دستگاه ناموفق بود.`;
}

/** A pull that the server would keep going for ever (a cursor handed out twice, or no end in sight). */
export function pullStoppedMessage(entity: string): string {
  return `سرور صفحههای «${pullLabel(entity)}» را بیپایان میفرستد؛ دریافت متوقف شد.`;
}

export const WRONG_DEVICE_MESSAGE = 'پاسخ سرور متعلق به دستگاه دیگری است؛ دستگاه را دوباره فعال کنید.';

/**
 * The device token is no longer the one a run started with (a re-activation, a tenant switch or a
 * wipe happened meanwhile). The run stops where it is and reports nothing.
 */
export class ActivationChanged extends Error {
  constructor() {
    super('the device token changed during the run');
    this.name = 'ActivationChanged';
  }
}

/** Whether the failure is an answer of the server (or the lack of one), not the device's own. */
export function isHttpFailure(failure: unknown): boolean {
  return typeof failure === 'object' && failure !== null && typeof (failure as { status?: unknown }).status === 'number';
}

/**
 * What a failed run shows after its label: the server's `message`, else its `error`; for an
 * HTTP answer with neither, its status; the Persian sentence of the register's own failures;
 * else a fixed sentence, never the engine's English.
 */
export function failureText(failure: unknown): string {
  const fromServer = serverMessageOf(failure);
  if (fromServer !== null) return fromServer;
  if (failure instanceof SyncError) return failure.message;
  const status = isHttpFailure(failure) ? (failure as { status: number }).status : 0;
  if (status > 0) return `خطای سرور (کد ${toFa(status)})`;
  return INTERNAL_FAILURE;
}
