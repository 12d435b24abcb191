import { Injectable, inject } from '@angular/core';

import { POS_STORE } from '../store';
import { DeviceSessionService } from '../sync';

/** The device code of sale numbers when the device record has none. */
export const FALLBACK_DEVICE_CODE = 'P0';

/** A sale number: the device code, "-" and the counter padded with zeros to at least six digits. */
export function formatShomareDastgah(deviceCode: string, counter: number): string {
  return `${deviceCode}-${String(counter).padStart(6, '0')}`;
}

/** Numbers the device's sales, returns and provisional sales in one sequence, the counter "faktor". */
@Injectable({ providedIn: 'root' })
export class SaleNumberingService {
  private readonly store = inject(POS_STORE);
  private readonly session = inject(DeviceSessionService);

  /** The code of the device record, or "P0" when the record or its code is missing. */
  deviceCode(): string {
    return this.session.dastgah()?.code?.trim() || FALLBACK_DEVICE_CODE;
  }

  /** The next sale number from a counter value. */
  shomareOf(counter: number): string {
    return formatShomareDastgah(this.deviceCode(), counter);
  }

  /** Advances the counter "faktor" in its own transaction and gives the new sale number. */
  async nextShomareDastgah(): Promise<string> {
    return this.shomareOf(await this.store.nextCounter('faktor'));
  }
}
