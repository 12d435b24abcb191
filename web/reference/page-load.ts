import { signal, type Signal } from '@angular/core';

/** Whether a page's first read has ended, and whether it failed (logged under the page's area). */
export function trackLoad(load: Promise<void>, what: string): { loaded: Signal<boolean>; failed: Signal<boolean> } {
  const loaded = signal(false);
  const failed = signal(false);
  load.then(
    () => loaded.set(true),
    (e) => {
      console.error(`[reference] reading ${what} failed`, e);
      failed.set(true);
    },
  );
  return { loaded: loaded.asReadonly(), failed: failed.asReadonly() };
}
