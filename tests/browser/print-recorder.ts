// Printing in a plain browser goes through the print dialog of a hidden frame. Tests record what
// each frame would print instead: print() in every frame the page makes from now on keeps the
// frame's text in the top window and answers "afterprint" at once, as a dialog closed at once does.
import type { Page } from 'playwright-core';

interface PrintLog {
  printedTexts?: string[];
}

export async function recordPrints(page: Page): Promise<void> {
  await page.addInitScript(() => {
    window.print = () => {
      const top = window.top as unknown as PrintLog;
      (top.printedTexts ??= []).push((document.body?.textContent ?? '').replace(/\s+/g, ' ').trim());
      setTimeout(() => window.dispatchEvent(new Event('afterprint')), 0);
    };
  });
}

/** The text of every page printed since `recordPrints`, in order. */
export function printedTexts(page: Page): Promise<string[]> {
  return page.evaluate(() => (window as unknown as PrintLog).printedTexts ?? []);
}
