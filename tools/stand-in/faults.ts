// Failure switches: rules that make the next matching device API requests fail, hang or crawl.

export interface RowRejection {
  /** Push kind ("faktor", "shift", ...); absent matches every kind. */
  kind?: string;
  /** The row's clientUuid; absent matches every row of the kind. */
  clientUuid?: string;
  /** The message the answer carries; absent: no message. */
  message?: string;
  /** The result status; "error" when absent. */
  status?: string;
}

export interface FaultRule {
  /**
   * Device API path after "/zimbrel/device/" ("me", "pull", "customer/*\/etebar"); "*" stands for
   * any text within the path. Absent: every device API request.
   */
  path?: string;
  /** HTTP method; absent: any. */
  method?: string;
  /** For "pull": the entity asked for; absent: any. */
  entity?: string;
  /** For "pull": the cursor asked with; absent: any (a first page has none). */
  cursor?: string;
  /** Let this many matching requests through untouched first (a pull failing at page N: skip N-1). */
  skip?: number;
  /** How many matching requests the rule still applies to; absent: all of them. */
  times?: number;
  /** Wait this long before answering (a slow server). Combined with the other fields or alone. */
  delayMs?: number;
  /** Never answer; the connection stays open until the client gives up or the server stops. */
  hang?: boolean;
  /**
   * Hold the request until the test removes the rule (`remove(id)`, `clear()`, DELETE
   * /admin/faults), then handle it as the rest of the rule says (in full when nothing else is
   * set). A rule used up by `times` keeps holding what it took until it is removed.
   */
  hold?: boolean;
  /** Close the connection without an answer. */
  drop?: boolean;
  /** Handle the request in full (a push is applied), then close the connection without the answer. */
  dropAfter?: boolean;
  /**
   * For "pull": answer with a `nextCursor` that leads back to the same page, so a client that
   * follows it blindly asks for ever: the first page gets the cursor REPEAT_CURSOR, and a request
   * with that cursor is answered as the first page again, with the same cursor.
   */
  repeatCursor?: boolean;
  /**
   * For "pull": put these records at the head of the answer's items, as they stand (a record
   * without its key, a malformed one). With `times: 1`, only the first page asked for gets them.
   */
  addItems?: Record<string, unknown>[];
  /** Answer with this status instead of the real answer (200 when only `text` is given). */
  status?: number;
  /** JSON body of that answer; absent: an empty object. */
  body?: unknown;
  /** A body that is not JSON (sent as text/html), e.g. a proxy's error page. */
  text?: string;
  /** For "push": reject these rows; the rest of the batch is handled normally. */
  rejectRows?: RowRejection[];
}

/** The cursor a `repeatCursor` rule hands out. */
export const REPEAT_CURSOR = 'again';

export interface ActiveFault extends FaultRule {
  id: number;
}

export interface FaultRequest {
  method: string;
  /** Decoded path after "/zimbrel/device/", segments joined by "/". */
  path: string;
  query: Record<string, string>;
}

function pathMatches(pattern: string, path: string): boolean {
  const re = new RegExp('^' + pattern.split('*').map((p) => p.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')).join('.*') + '$');
  return re.test(path);
}

export class Faults {
  private rules: ActiveFault[] = [];
  private nextId = 1;
  /** Releases of the requests held by `hold` rules, by rule id. */
  private readonly holds = new Map<number, { released: Promise<void>; release: () => void }>();

  add(rule: FaultRule): ActiveFault {
    const active = { ...rule, id: this.nextId++ };
    this.rules.push(active);
    return active;
  }

  remove(id: number): boolean {
    const held = this.holds.get(id);
    this.holds.delete(id);
    held?.release();
    return this.forget(id) || held !== undefined;
  }

  clear(): void {
    this.rules = [];
    for (const held of this.holds.values()) held.release();
    this.holds.clear();
  }

  /** Resolves once a `hold` rule is removed; a rule no longer known holds nothing. */
  released(rule: ActiveFault): Promise<void> {
    return this.holds.get(rule.id)?.released ?? Promise.resolve();
  }

  list(): ActiveFault[] {
    return this.rules.map((r) => ({ ...r }));
  }

  /** The first rule that matches the request and skips no more, counted as used once. */
  take(req: FaultRequest): ActiveFault | undefined {
    const rule = this.rules.find((r) => {
      const matches =
        (r.path === undefined || pathMatches(r.path, req.path)) &&
        (r.method === undefined || r.method.toUpperCase() === req.method) &&
        (r.entity === undefined || r.entity === req.query['entity']) &&
        (r.cursor === undefined || r.cursor === req.query['cursor']);
      if (!matches) return false;
      if (r.skip !== undefined && r.skip > 0) {
        r.skip--;
        return false;
      }
      return true;
    });
    if (!rule) return undefined;
    if (rule.hold && !this.holds.has(rule.id)) {
      let release!: () => void;
      const released = new Promise<void>((r) => (release = r));
      this.holds.set(rule.id, { released, release });
    }
    if (rule.times !== undefined) {
      rule.times--;
      if (rule.times <= 0) this.forget(rule.id);
    }
    return { ...rule };
  }

  private forget(id: number): boolean {
    const before = this.rules.length;
    this.rules = this.rules.filter((r) => r.id !== id);
    return this.rules.length !== before;
  }
}
