// A stand-in for the desktop host's page object in a plain browser, for card payments: the page's
// requests to other origins go out through the browser's own fetch, as the host's HTTP facility
// would send them, and each card sale waits at the fake terminal until the test lets the terminal
// approve it. Printers are none, the machine never slept, and any other command is refused as
// the host refuses a command it does not know.
import type { Page } from 'playwright-core';

interface TerminalLog {
  /** Each card sale the page asked for, as the host got it. */
  cardSales: unknown[];
  /** Approves the sales waiting at the terminal. */
  approveCards(): void;
}

export async function fakeCardTerminalShell(page: Page): Promise<void> {
  await page.addInitScript(() => {
    if (window !== window.top) return;
    const send = window.fetch.bind(window);
    const requests = new Map<number, { config: { method: string; url: string; headers: [string, string][]; data: string | null }; body?: Uint8Array }>();
    let nextRid = 1;
    const waiting: (() => void)[] = [];
    const log: TerminalLog = {
      cardSales: [],
      approveCards() {
        for (const approve of waiting.splice(0)) approve();
      },
    };
    (window as unknown as { cardTerminal: TerminalLog }).cardTerminal = log;

    // Methods, not arrow functions bound to names: the test runner's compiler wraps those in a
    // helper that the page does not have.
    const base64 = {
      encode(bytes: Uint8Array): string {
        let text = '';
        for (const byte of bytes) text += String.fromCharCode(byte);
        return btoa(text);
      },
      decode(text: string): Uint8Array {
        return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
      },
    };
    const commands: Record<string, (args: Record<string, unknown>) => unknown> = {
      'plugin:http|fetch'(args) {
        const rid = nextRid++;
        requests.set(rid, { config: args['clientConfig'] as never });
        return rid;
      },
      async 'plugin:http|fetch_send'(args) {
        const rid = args['rid'] as number;
        const request = requests.get(rid)!;
        const { method, url, headers, data } = request.config;
        const answer = await send(url, { method, headers, body: data ? base64.decode(data) : undefined });
        request.body = new Uint8Array(await answer.arrayBuffer());
        return { status: answer.status, statusText: answer.statusText, url: answer.url, headers: [...answer.headers], rid };
      },
      'plugin:http|fetch_read_body'(args) {
        const body = requests.get(args['rid'] as number)?.body ?? new Uint8Array();
        requests.delete(args['rid'] as number);
        return { data: base64.encode(body), end: true };
      },
      'plugin:http|fetch_cancel'(args) {
        requests.delete(args['rid'] as number);
        return null;
      },
      'plugin:http|fetch_cancel_body'(args) {
        requests.delete(args['rid'] as number);
        return null;
      },
      card_reader_sale(args) {
        const payload = args['payload'] as { request: { amount: number } };
        log.cardSales.push(payload);
        const number = log.cardSales.length;
        return new Promise((resolve) => {
          waiting.push(() =>
            resolve({ outcome: 'approved', terminalId: 'FAKE-T1', referenceNumber: `REF${number}`, traceNumber: `TR${number}`, paidAmount: String(payload.request.amount) }),
          );
        });
      },
      card_reader_sale_state() {
        return { outcome: 'idle', orderId: null, answers: [] };
      },
      card_reader_probe() {
        return { outcome: 'notSent', message: 'no terminal' };
      },
      slept_since_boot() {
        return 0;
      },
      list_printers() {
        return [];
      },
      'plugin:app|version'() {
        return '0.0.0';
      },
      'plugin:updater|check'() {
        return null;
      },
    };
    Object.defineProperty(window, '__SORMELIN__', {
      value: {
        invoke(cmd: string, args: Record<string, unknown>): Promise<unknown> {
          const command = commands[cmd];
          if (!command) return Promise.reject(`Command ${cmd} not found`);
          try {
            return Promise.resolve(command(args));
          } catch (error) {
            return Promise.reject(String(error));
          }
        },
      },
    });
  });
}

/** How many card sales the page has asked the fake terminal for. */
export function cardSalesAsked(page: Page): Promise<number> {
  return page.evaluate(() => (window as unknown as { cardTerminal: TerminalLog }).cardTerminal.cardSales.length);
}

/** The fake terminal approves the sales waiting at it. */
export function approveCards(page: Page): Promise<void> {
  return page.evaluate(() => (window as unknown as { cardTerminal: TerminalLog }).cardTerminal.approveCards());
}
