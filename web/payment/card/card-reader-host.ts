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
  /** A serial port as this system names it, for the settings' hints: "COM3" on Windows, a device elsewhere. */
  readonly serialPortExample: string;
  /** Rejects only when the command itself could not be called. */
  sale(payload: unknown): Promise<CardReaderOutcome>;
  /** True exactly when the bridge answered a probe with an approval. */
  probe(): Promise<boolean>;
}

export const CARD_READER_HOST = new InjectionToken<CardReaderHost>('CARD_READER_HOST', {
  providedIn: 'root',
  factory: () => ({
    supported: isDesktopShell && !isAndroidShell,
    serialPortExample: typeof navigator !== 'undefined' && /Windows/i.test(navigator.userAgent) ? 'COM3' : '/dev/ttyUSB0',
    sale: cardReaderSale,
    probe: cardReaderProbe,
  }),
});
