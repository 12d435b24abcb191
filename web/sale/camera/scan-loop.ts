import { SCAN_HANDLER_FAILED, type ScanHandler, type ScanResult } from './scan-result';

/** The time source and timers of the poll loop. */
export interface ScanClock {
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface ScanLoopOptions {
  readonly continuous: boolean;
  readonly handler: ScanHandler;
  /** The code in the current frame, or null (no decoder yet, no frame data, nothing found). */
  readonly readFrame: () => Promise<string | null>;
  readonly clock: ScanClock;
  readonly feedback: (ok: boolean) => void;
  /** A result to show, with the number of successful ones so far. */
  readonly report: (result: ScanResult, count: number) => void;
  /** The loop asks for the scanner to close (a result said so, or a single scan succeeded). */
  readonly close: () => void;
}

export const IDLE_POLL_MS = 150;
export const AFTER_RESULT_POLL_MS = 700;
/** A code seen again within this time of its last sighting is the same code still in view. */
export const SAME_CODE_MS = 2000;

/**
 * Reads the camera frame after frame, one decode at a time, and hands each new code to the page.
 * A code held in view is reported once, however long the page takes to answer, and again only
 * after it was out of sight for 2 s.
 */
export class ScanLoop {
  private running = false;
  private timer: unknown = null;
  private lastCode: string | null = null;
  private lastCodeAt = 0;
  private count = 0;

  constructor(private readonly options: ScanLoopOptions) {}

  start(): void {
    if (this.running) return;
    this.running = true;
    void this.poll();
  }

  stop(): void {
    this.running = false;
    if (this.timer !== null) this.options.clock.clearTimeout(this.timer);
    this.timer = null;
  }

  private schedule(ms: number): void {
    this.timer = this.options.clock.setTimeout(() => {
      this.timer = null;
      void this.poll();
    }, ms);
  }

  private async poll(): Promise<void> {
    if (!this.running) return;
    const { clock } = this.options;
    const code = await this.readCode();
    if (!this.running) return;
    if (code === null) return this.schedule(IDLE_POLL_MS);

    const now = clock.now();
    if (code === this.lastCode && now - this.lastCodeAt < SAME_CODE_MS) {
      this.lastCodeAt = now;
      return this.schedule(IDLE_POLL_MS);
    }
    this.lastCode = code;

    const result = await this.ask(code);
    if (!this.running) return;
    // The code stayed in view while the page took its time, and nothing polled meanwhile: its last
    // sighting is when the page answered, or a slow page would see the same code again as new.
    this.lastCodeAt = clock.now();
    this.options.feedback(result.ok);
    if (result.ok) this.count++;
    this.options.report(result, this.count);
    if (result.close || (!this.options.continuous && result.ok)) {
      this.stop();
      this.options.close();
      return;
    }
    this.schedule(AFTER_RESULT_POLL_MS);
  }

  private async readCode(): Promise<string | null> {
    try {
      const code = (await this.options.readFrame())?.trim();
      return code ? code : null;
    } catch {
      return null; // an unreadable frame is a frame without a code
    }
  }

  private async ask(code: string): Promise<ScanResult> {
    try {
      return await this.options.handler(code);
    } catch (err) {
      console.error('[scan] the page could not handle a scanned code', err);
      return { ok: false, message: SCAN_HANDLER_FAILED };
    }
  }
}
