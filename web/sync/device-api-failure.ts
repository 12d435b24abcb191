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
