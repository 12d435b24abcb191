// Printing in a plain browser goes through the print dialog of a hidden frame. Tests record what
// each frame would print instead: print() in every frame the page makes from now on keeps the
// frame's text in the top window and answers "afterprint" at once, as a dialog closed at once does.
import type { Page } from 'playwright-core';

interface PrintLog {
  printedTexts?: string[];
  /** Prints waiting for `releasePrints`, each finishing when called. */
  heldPrints?: (() => void)[];
  printsReleased?: boolean;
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

/**
 * As `recordPrints`, but every print waits, as on a slow printer, until `releasePrints` lets the
 * waiting ones and all later ones finish.
 */
export async function recordHeldPrints(page: Page): Promise<void> {
  await page.addInitScript(() => {
    window.print = () => {
      const top = window.top as unknown as PrintLog;
      (top.printedTexts ??= []).push((document.body?.textContent ?? '').replace(/\s+/g, ' ').trim());
      const finish = () => window.dispatchEvent(new Event('afterprint'));
      if (top.printsReleased) setTimeout(finish, 0);
      else (top.heldPrints ??= []).push(finish);
    };
  });
}

export function releasePrints(page: Page): Promise<void> {
  return page.evaluate(() => {
    const top = window as unknown as PrintLog;
    top.printsReleased = true;
    for (const finish of top.heldPrints?.splice(0) ?? []) finish();
  });
}

/** The text of every page printed since `recordPrints`, in order. */
export function printedTexts(page: Page): Promise<string[]> {
  return page.evaluate(() => (window as unknown as PrintLog).printedTexts ?? []);
}
