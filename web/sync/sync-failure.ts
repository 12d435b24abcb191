import { toFa } from '../sale-core/text';
import { serverMessageOf } from './device-api-failure';
import { pullLabel } from './pull-labels';

/** The label of a failed pull run in `lastError`. */
export const PULL_LABEL = 'دریافت اطلاعات';
/** The label of a failed push in `lastError`. */
export const PUSH_LABEL = 'ارسال اسناد';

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

/**
 * What a failed run shows after its label: the server's `message`, else its `error`; for an
 * HTTP answer with neither, its status; else the failure's own text.
 */
export function failureText(failure: unknown): string {
  const fromServer = serverMessageOf(failure);
  if (fromServer !== null) return fromServer;
  if (typeof failure === 'object' && failure !== null) {
    const { status, message } = failure as { status?: unknown; message?: unknown };
    if (typeof status === 'number' && status > 0) return `خطای سرور (کد ${toFa(status)})`;
    if (typeof message === 'string' && message !== '') return message;
  }
  return String(failure);
}
