import { DOCUMENT, InjectionToken, inject } from '@angular/core';

/** Whether the page is in front, and when that changes, as far as the idle lock needs it. */
export interface PagePresence {
  /** True while the page is out of sight: another app in front, the window minimised, the screen off. */
  hidden(): boolean;
  /**
   * Calls `away` when the page goes out of sight or is frozen, and `back` when it may be seen or
   * run again. Either may come several times in a row, and `back` may come while the page is still
   * out of sight (a frozen page let run again in the background). The answer removes the listeners.
   */
  watch(away: () => void, back: () => void): () => void;
}

/** The page's own visibility and lifecycle events; a page with no window is always in front. */
export function documentPresence(doc: Document | null): PagePresence {
  const win = doc?.defaultView ?? null;
  const hidden = () => doc?.visibilityState === 'hidden';
  return {
    hidden,
    watch(away, back) {
      const visibility = () => (hidden() ? away() : back());
      doc?.addEventListener('visibilitychange', visibility);
      doc?.addEventListener('freeze', away);
      doc?.addEventListener('resume', back);
      win?.addEventListener('pagehide', away);
      win?.addEventListener('pageshow', back);
      return () => {
        doc?.removeEventListener('visibilitychange', visibility);
        doc?.removeEventListener('freeze', away);
        doc?.removeEventListener('resume', back);
        win?.removeEventListener('pagehide', away);
        win?.removeEventListener('pageshow', back);
      };
    },
  };
}

export const PAGE_PRESENCE = new InjectionToken<PagePresence>('PAGE_PRESENCE', {
  providedIn: 'root',
  factory: () => documentPresence(inject(DOCUMENT)),
});
