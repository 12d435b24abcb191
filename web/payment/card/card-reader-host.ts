import { InjectionToken } from '@angular/core';

import {
  cardReaderProbe,
  cardReaderSale,
  cardReaderSaleState,
  isAndroidShell,
  isDesktopShell,
  type CardReaderOutcome,
  type CardSaleState,
} from '../../host-bridge/host-bridge';

/** The host's card commands as the card services use them; tests put a fake bridge here. */
export interface CardReaderHost {
  /** Card readers can be driven here: inside the desktop shell, not on Android. */
  readonly supported: boolean;
  /** A serial port as this system names it, for the settings' hints: "COM3" on Windows, a device elsewhere. */
  readonly serialPortExample: string;
  /** Rejects only when the command itself could not be called. */
  sale(payload: unknown): Promise<CardReaderOutcome>;
  /** True exactly when the bridge answered a probe with an approval. */
  probe(): Promise<boolean>;
  /**
   * The sale the host's bridge runs now and the answers it kept of ended sales; `forget` names an
   * answer the page has stored, which the host lets go of first. Rejects when it cannot be called.
   */
  saleState(forget?: string): Promise<CardSaleState>;
}

export const CARD_READER_HOST = new InjectionToken<CardReaderHost>('CARD_READER_HOST', {
  providedIn: 'root',
  factory: () => ({
    supported: isDesktopShell && !isAndroidShell,
    serialPortExample: typeof navigator !== 'undefined' && /Windows/i.test(navigator.userAgent) ? 'COM3' : '/dev/ttyUSB0',
    sale: cardReaderSale,
    probe: cardReaderProbe,
    saleState: cardReaderSaleState,
  }),
});

/** How often a page asks the host whether a sale it follows has ended, in milliseconds. */
export const CARD_SALE_POLL_MS = new InjectionToken<number>('CARD_SALE_POLL_MS', {
  providedIn: 'root',
  factory: () => 1000,
});
