// The shell's HTTP fetch: the same input and options as the page's fetch, carried out by the
// host's HTTP facility. The exchange with the host:
//   plugin:http|fetch            {clientConfig: {method, url, headers: [[name, value]], data}} -> rid
//   plugin:http|fetch_send       {rid} -> {status, statusText, url, headers: [[name, value]], rid}
//   plugin:http|fetch_read_body  {rid} -> {data, end}   (the next piece of the body, base64)
//   plugin:http|fetch_cancel     {rid}                  (drops the request, also while it is sent)
//   plugin:http|fetch_cancel_body {rid}                 (drops the rest of the body)
// Request and answer bodies travel as base64 text (`data`).

import { base64ToBytes, bytesToBase64 } from './base64';
import type { Invoke } from './shell';

/** Statuses whose answers carry no body. */
export const nullBodyStatuses: ReadonlySet<number> = new Set([101, 103, 204, 205, 304]);

export interface FetchHead {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  rid: number;
}

export interface BodyPiece {
  data: string;
  end: boolean;
}

function cancelled(): DOMException {
  return new DOMException('Request cancelled', 'AbortError');
}

/** A refusal or failure of the host reaches the caller as fetch's network failure. */
function networkFailure(reason: unknown): TypeError {
  return new TypeError(typeof reason === 'string' ? reason : String(reason));
}

function signalOf(input: RequestInfo | URL, init?: RequestInit): AbortSignal | null {
  if (init?.signal) return init.signal;
  if (typeof input === 'object' && 'signal' in input) return input.signal;
  return null;
}

function responseHeaders(pairs: [string, string][]): Headers {
  const headers = new Headers();
  for (const [name, value] of pairs) {
    try {
      headers.append(name, value);
    } catch {
      // A header the page's Headers refuses (say, a forbidden character) is left out.
    }
  }
  return headers;
}

function makeResponse(head: FetchHead, body: ReadableStream<Uint8Array> | null): Response {
  const informational = head.status < 200 || head.status > 599;
  const response = new Response(body, {
    status: informational ? 200 : head.status,
    statusText: head.statusText,
    headers: responseHeaders(head.headers),
  });
  if (informational) Object.defineProperty(response, 'status', { value: head.status });
  Object.defineProperty(response, 'url', { value: head.url });
  return response;
}

export function createShellFetch(invoke: Invoke): typeof fetch {
  return async function shellFetch(input: RequestInfo | URL, init?: RequestInit) {
    const signal = signalOf(input, init);
    if (signal?.aborted) throw cancelled();
    const request = new Request(input, { ...init, signal: null });
    const data = request.body ? bytesToBase64(new Uint8Array(await request.arrayBuffer())) : null;
    if (signal?.aborted) throw cancelled();

    let rid: number | undefined;
    let aborted = false;
    let onAbortBody: (() => void) | undefined;
    let rejectPending: ((reason: unknown) => void) | undefined;
    const abortListener = () => {
      aborted = true;
      if (rid !== undefined) void invoke('plugin:http|fetch_cancel', { rid }).catch(() => {});
      rejectPending?.(cancelled());
      onAbortBody?.();
    };
    signal?.addEventListener('abort', abortListener, { once: true });

    // Races a host call against the abort signal: an abort rejects at once.
    const step = <T>(call: Promise<T>) =>
      new Promise<T>((resolve, reject) => {
        rejectPending = reject;
        call.then(resolve, (reason) => reject(networkFailure(reason)));
      });

    try {
      const created = invoke<number>('plugin:http|fetch', {
        clientConfig: {
          method: request.method,
          url: request.url,
          headers: [...request.headers],
          data,
        },
      }).then((id) => {
        rid = id;
        // Aborted while the host was naming the request: drop it now that it has a name.
        if (aborted) void invoke('plugin:http|fetch_cancel', { rid: id }).catch(() => {});
        return id;
      });
      await step(created);
      if (aborted) throw cancelled();
      const head = await step(invoke<FetchHead>('plugin:http|fetch_send', { rid: rid! }));
      rejectPending = undefined;
      const bodyRid = head.rid ?? rid!;
      if (nullBodyStatuses.has(head.status)) {
        signal?.removeEventListener('abort', abortListener);
        void invoke('plugin:http|fetch_cancel_body', { rid: bodyRid }).catch(() => {});
        return makeResponse(head, null);
      }
      return makeResponse(
        head,
        bodyStream(invoke, bodyRid, signal, abortListener, (hook) => (onAbortBody = hook)),
      );
    } catch (error) {
      signal?.removeEventListener('abort', abortListener);
      throw error;
    }
  };
}

function bodyStream(
  invoke: Invoke,
  rid: number,
  signal: AbortSignal | null,
  abortListener: () => void,
  setAbortHook: (hook: () => void) => void,
): ReadableStream<Uint8Array> {
  let finished = false;
  const finish = () => {
    finished = true;
    signal?.removeEventListener('abort', abortListener);
  };
  return new ReadableStream<Uint8Array>({
    start(controller) {
      setAbortHook(() => {
        if (finished) return;
        finish();
        void invoke('plugin:http|fetch_cancel_body', { rid }).catch(() => {});
        controller.error(cancelled());
      });
    },
    async pull(controller) {
      let piece: BodyPiece;
      try {
        piece = await invoke<BodyPiece>('plugin:http|fetch_read_body', { rid });
      } catch (reason) {
        if (!finished) {
          finish();
          controller.error(networkFailure(reason));
        }
        return;
      }
      if (finished) return;
      if (piece.data) controller.enqueue(base64ToBytes(piece.data));
      if (piece.end) {
        finish();
        controller.close();
      }
    },
    cancel() {
      if (finished) return;
      finish();
      return invoke('plugin:http|fetch_cancel_body', { rid }).then(
        () => {},
        () => {},
      );
    },
  });
}
