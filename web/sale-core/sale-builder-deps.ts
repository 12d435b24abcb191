import { InjectionToken } from '@angular/core';

import type { Shift } from '../store';

/**
 * What the sale builder needs of the shift service: the signed-in operator's open shift
 * (`currentShift`), which every sale is stamped with. There is no default: a register that
 * stamped sales with no shift by mistake would lose them from the shift's figures.
 */
export interface SaleBuilderDeps {
  currentShift: () => Shift | null;
}

export const SALE_BUILDER_DEPS = new InjectionToken<SaleBuilderDeps>('SALE_BUILDER_DEPS');
