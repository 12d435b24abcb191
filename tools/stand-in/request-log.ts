// What the devices sent, newest last, so tests can check the shape of each request.

export interface LoggedRequest {
  at: string;
  method: string;
  /** The request target exactly as received (path and query, still URL-encoded). */
  rawUrl: string;
  /** Device API path after "/zimbrel/device/", segments URL-decoded and joined by "/". */
  path: string;
  /** The decoded path segments (a segment may itself hold "/"). */
  segments: string[];
  query: Record<string, string>;
  /** The X-Device-Token header, or null when the request had none. */
  token: string | null;
  contentType: string | null;
  /** The Origin header: a web page's cross-origin request carries one, a plain HTTP client none. */
  origin: string | null;
  userAgent: string | null;
  body: unknown;
  /** The status answered; null while the answer is pending (or never came). */
  status: number | null;
}

const MAX_ENTRIES = 2000;

export class RequestLog {
  private entries: LoggedRequest[] = [];

  add(entry: LoggedRequest): LoggedRequest {
    this.entries.push(entry);
    if (this.entries.length > MAX_ENTRIES) this.entries.splice(0, this.entries.length - MAX_ENTRIES);
    return entry;
  }

  /** Every logged request, or those whose path is `path` (e.g. "pull"). */
  list(path?: string): LoggedRequest[] {
    return this.entries.filter((e) => path === undefined || e.path === path).map((e) => structuredClone(e));
  }

  last(path?: string): LoggedRequest | undefined {
    const all = this.list(path);
    return all[all.length - 1];
  }

  clear(): void {
    this.entries = [];
  }
}
