// What a cashier does at the register, for the day's test: keys pressed on whatever has the focus,
// barcodes sent as a keyboard wedge sends them, real clicks on what the page shows, and waits for
// what the page shows. Every wait names what it waited for.
import type { DesktopHost } from '../harness';

export const KEY = {
  enter: '\uE007',
  tab: '\uE004',
  escape: '\uE00C',
  backspace: '\uE003',
  control: '\uE009',
  f2: '\uE032',
  f4: '\uE034',
  f7: '\uE037',
  f8: '\uE038',
  f12: '\uE03C',
} as const;

/** Collapses white space, as the eye reads a text. */
export const squeeze = (text: string) => text.replace(/\s+/g, ' ').trim();

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

export class Register {
  constructor(readonly host: DesktopHost) {}

  /** Keys typed on the focused element, one after the other. */
  keys(text: string): Promise<void> {
    return this.host.keys(text);
  }

  /** A barcode as a scanner sends it: its digits fast, then Enter, into the focused field. */
  scan(code: string): Promise<void> {
    return this.host.keys(`${code}${KEY.enter}`);
  }

  /**
   * Clicks the first element matching the selector (scrolled into view first), as a mouse does;
   * an element in a closed menu is reached by opening the menu first.
   */
  async click(selector: string): Promise<void> {
    await this.waitFor(`${selector} to show`, `return !!document.querySelector(args[0])`, selector);
    const inClosedMenu = await this.host.run<boolean>(
      `const menu = document.querySelector(args[0]).closest('details');
       if (!menu || menu.open) return false;
       menu.querySelector(':scope > summary').setAttribute('data-day-menu', '');
       return true;`,
      selector,
    );
    if (inClosedMenu) {
      await this.host.click('[data-day-menu]');
      await this.host.run(`document.querySelector('[data-day-menu]').removeAttribute('data-day-menu')`);
    }
    await this.host.run('document.querySelector(args[0]).scrollIntoView({ block: "center" });', selector);
    await this.host.click(selector);
  }

  /**
   * Clicks the first enabled element matching the selector whose text, white space collapsed, is
   * `name` (or matches it); waits for it to show.
   */
  async press(selector: string, name: string | RegExp): Promise<void> {
    const mark = `day-${Math.random().toString(36).slice(2)}`;
    const pattern = typeof name === 'string' ? `^${escapeRegExp(name)}$` : name.source;
    await this.waitFor(
      `«${String(name)}» among ${selector}`,
      `const [selector, pattern, mark] = args;
       const found = [...document.querySelectorAll(selector)].find(
         (el) => !el.disabled && new RegExp(pattern).test(el.innerText.replace(/\\s+/g, ' ').trim()));
       if (!found) return false;
       found.setAttribute('data-day-click', mark);
       found.scrollIntoView({ block: 'center' });
       return true;`,
      selector,
      pattern,
      mark,
    );
    await this.host.click(`[data-day-click="${mark}"]`);
    await this.host.run(`document.querySelector('[data-day-click="${mark}"]')?.removeAttribute('data-day-click')`);
  }

  /** Clicks into a field, selects what it holds and types the text over it. */
  async fill(selector: string, text: string): Promise<void> {
    await this.click(selector);
    await this.host.keys('a', { holding: KEY.control });
    await this.host.keys(text);
  }

  /** Goes to a page through the shell's menu, as the cashier does. */
  async open(path: string, ready: string): Promise<void> {
    await this.click(`app-shell a[href="${path}"]`);
    await this.waitFor(`the page ${path}`, `return location.pathname === args[0] && !!document.querySelector(args[1])`, path, ready);
  }

  /** Polls a page body (with `args`) until it gives something other than undefined, null or false. */
  async waitFor<T = true>(what: string, body: string, ...args: unknown[]): Promise<T> {
    return this.waitLonger(30_000, what, body, ...args);
  }

  /** waitFor with its own time limit. */
  async waitLonger<T = true>(timeoutMs: number, what: string, body: string, ...args: unknown[]): Promise<T> {
    const deadline = Date.now() + timeoutMs;
    let last: unknown;
    while (Date.now() < deadline) {
      try {
        const value = await this.host.run<T>(body, ...args);
        if (value !== undefined && value !== null && value !== false) return value;
        last = value;
      } catch (e) {
        last = e;
      }
      await new Promise((r) => setTimeout(r, 100));
    }
    throw new Error(`timed out waiting for ${what} (last: ${String(last)})`);
  }

  /** The text of the first element matching the selector, white space collapsed; null when absent. */
  text(selector: string): Promise<string | null> {
    return this.host.run<string | null>(
      `const el = document.querySelector(args[0]); return el ? el.innerText.replace(/\\s+/g, ' ').trim() : null;`,
      selector,
    );
  }

  /** Waits until the element's text (white space collapsed) matches; gives the text. */
  waitText(selector: string, expected: string | RegExp, timeoutMs = 30_000): Promise<string> {
    const pattern = typeof expected === 'string' ? `^${escapeRegExp(expected)}$` : expected.source;
    return this.waitLonger<string>(
      timeoutMs,
      `${selector} to read ${String(expected)}`,
      `const el = document.querySelector(args[0]);
       const text = el ? el.innerText.replace(/\\s+/g, ' ').trim() : null;
       return text !== null && new RegExp(args[1]).test(text) ? text : null;`,
      selector,
      pattern,
    );
  }

  /** Waits until nothing matches the selector. */
  gone(selector: string): Promise<true> {
    return this.waitFor(`${selector} to go`, `return !document.querySelector(args[0])`, selector);
  }

  /** Every row of an IndexedDB store of the register. */
  rows<T = Record<string, any>>(store: string): Promise<T[]> {
    return this.host.run<T[]>(`return (${rowsScript})(args[0]);`, store);
  }
}

/** A page function that reads every row of a store of the register's database. */
export const rowsScript = `async (store) => {
  const db = await new Promise((ok, fail) => {
    const open = indexedDB.open('rilan-pos-db');
    open.onsuccess = () => ok(open.result);
    open.onerror = () => fail(open.error);
  });
  try {
    const all = db.transaction(store, 'readonly').objectStore(store).getAll();
    await new Promise((ok, fail) => { all.onsuccess = ok; all.onerror = () => fail(all.error); });
    return all.result;
  } finally {
    db.close();
  }
}`;
