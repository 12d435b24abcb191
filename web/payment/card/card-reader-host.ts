import { InjectionToken } from '@angular/core';

import {
  cardReaderProbe,
  cardReaderSale,
  isAndroidShell,
  isDesktopShell,
  type CardReaderOutcome,
} from '../../host-bridge/host-bridge';

/** The host's card commands as the card services use them; tests put a fake bridge here. */
export interface CardReaderHost {
  /** Card readers can be driven here: inside the desktop shell, not on Android. */
  readonly supported: boolean;
  /** Rejects only when the command itself could not be called. */
  sale(payload: unknown): Promise<CardReaderOutcome>;
  /** True exactly when the bridge answered a probe with an approval. */
  probe(): Promise<boolean>;
}

export const CARD_READER_HOST = new InjectionToken<CardReaderHost>('CARD_READER_HOST', {
  providedIn: 'root',
  factory: () => ({
    supported: isDesktopShell && !isAndroidShell,
    sale: cardReaderSale,
    probe: cardReaderProbe,
  }),
});
