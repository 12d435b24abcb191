import {
  HttpContextToken,
  HttpErrorResponse,
  HttpEvent,
  HttpInterceptorFn,
  HttpRequest,
} from '@angular/common/http';
import { InjectionToken, inject } from '@angular/core';
import { Observable, throwError } from 'rxjs';
import { catchError } from 'rxjs/operators';

import { DeviceSessionService } from './device-session.service';

/** Device API requests are made with paths that begin with this; the interceptor adds the server. */
export const DEVICE_API_PATH = '/zimbrel/device';

/** How long a device API request may go unanswered before it fails as offline (status 0). */
export interface DeviceApiTimeLimits {
  requestMs: number;
  /** A pull page or a push batch. */
  longRequestMs: number;
}

export const DEVICE_API_TIME_LIMITS = new InjectionToken<DeviceApiTimeLimits>('DEVICE_API_TIME_LIMITS', {
  providedIn: 'root',
  factory: () => ({ requestMs: 30_000, longRequestMs: 120_000 }),
});

/** Marks a request as a long one (a pull page, a push batch). */
export const LONG_DEVICE_REQUEST = new HttpContextToken<boolean>(() => false);

/**
 * Sends a request to this server address instead of the stored one (activation at a typed
 * address). The device token goes only to the stored address.
 */
export const DEVICE_API_SERVER = new HttpContextToken<string | null>(() => null);

export const TIMEOUT_STATUS_TEXT = 'Request timed out';
export const NO_ANSWER_STATUS_TEXT = 'No answer from the server';

/**
 * A 504 without a body is no answer of the server: it is what the page's offline cache (the
 * service worker of the plain browser) gives for a request whose connection failed, and what a
 * gateway gives when the server behind it does not answer. Counted as such, the register shows
 * itself offline instead of online with a server error.
 */
function noAnswer(failure: unknown, request: HttpRequest<unknown>): HttpErrorResponse | null {
  if (!(failure instanceof HttpErrorResponse) || failure.status !== 504) return null;
  const body = failure.error;
  const empty = body === null || body === undefined || (typeof body === 'string' && body.trim() === '');
  return empty
    ? new HttpErrorResponse({ status: 0, statusText: NO_ANSWER_STATUS_TEXT, url: request.urlWithParams, error: new Error(NO_ANSWER_STATUS_TEXT) })
    : null;
}

function withTimeLimit(request: HttpRequest<unknown>, events: Observable<HttpEvent<unknown>>, ms: number) {
  return new Observable<HttpEvent<unknown>>((subscriber) => {
    const timer = setTimeout(() => {
      subscriber.error(
        new HttpErrorResponse({
          status: 0,
          statusText: TIMEOUT_STATUS_TEXT,
          url: request.urlWithParams,
          error: new Error(TIMEOUT_STATUS_TEXT),
        }),
      );
    }, ms);
    const inner = events.subscribe({
      next: (event) => subscriber.next(event),
      error: (error) => {
        clearTimeout(timer);
        subscriber.error(error);
      },
      complete: () => {
        clearTimeout(timer);
        subscriber.complete();
      },
    });
    // Unsubscribing (after the deadline too) cancels the request underneath.
    return () => {
      clearTimeout(timer);
      inner.unsubscribe();
    };
  });
}

/**
 * The one place that knows where the server is and how the device proves who it is: device API
 * paths get the server address, the device token and a time limit, and a 401 or 403 answer flags
 * the device as deactivated. Every other request passes untouched.
 */
export const deviceApiInterceptor: HttpInterceptorFn = (request, next) => {
  if (!request.url.startsWith(DEVICE_API_PATH)) return next(request);
  const session = inject(DeviceSessionService);
  const limits = inject(DEVICE_API_TIME_LIMITS);

  const storedServer = session.serverUrl();
  const server = request.context.get(DEVICE_API_SERVER)?.replace(/\/+$/, '') ?? storedServer;
  const token = server === storedServer ? session.deviceToken() : null;
  const sent = request.clone({
    url: server + '/api/v1' + request.url,
    setHeaders: token ? { 'X-Device-Token': token } : {},
  });
  const ms = request.context.get(LONG_DEVICE_REQUEST) ? limits.longRequestMs : limits.requestMs;

  return withTimeLimit(sent, next(sent), ms).pipe(
    catchError((failure: unknown) => {
      if (failure instanceof HttpErrorResponse && (failure.status === 401 || failure.status === 403)) {
        session.markDeactivated(token).catch((e) => console.error('[sync] marking the device deactivated failed', e));
      }
      const unanswered = noAnswer(failure, sent);
      return throwError(() => unanswered ?? failure);
    }),
  );
};
