/**
 * A failed device API call as callers see it: the HTTP status (0 when no answer arrived, a
 * time limit included) and the answer's body (parsed JSON, else its text, else the network error).
 */
export interface DeviceApiFailure {
  status: number;
  error: unknown;
  message?: string;
}

function isFailure(value: unknown): value is DeviceApiFailure {
  return typeof value === 'object' && value !== null && typeof (value as DeviceApiFailure).status === 'number';
}

/** Not the server's verdict: no answer arrived, or the platform says there is no network. */
export function isOfflineFailure(failure: unknown, online: boolean = globalThis.navigator?.onLine ?? true): boolean {
  return !online || (isFailure(failure) && failure.status === 0);
}

/** The server's explanation: the body's `message`, else its `error`; null when it has neither. */
export function serverMessageOf(failure: unknown): string | null {
  if (!isFailure(failure)) return null;
  const body = failure.error;
  if (typeof body !== 'object' || body === null) return null;
  for (const field of ['message', 'error'] as const) {
    const text = (body as Record<string, unknown>)[field];
    if (typeof text === 'string' && text !== '') return text;
  }
  return null;
}

/**
 * An answer that came with a success status and is the server's error all the same: a body with
 * an `error` or `message` text and without the operation's own field (`items` of a pull page,
 * `results` of a push, `dastgah` of the me answer). Such an answer is a failure with that text,
 * never a successful sync; null for any other body.
 */
export function errorBodyFailure(body: unknown, field: string): DeviceApiFailure | null {
  if (typeof body !== 'object' || body === null || Array.isArray(body)) return null;
  if ((body as Record<string, unknown>)[field] !== undefined && (body as Record<string, unknown>)[field] !== null) return null;
  const failure: DeviceApiFailure = { status: 200, error: body };
  return serverMessageOf(failure) === null ? null : failure;
}
