import { signal } from '@angular/core';

import type { SalePageContext, SaleTableOrders } from '../context';
import { NOT_YET } from './not-yet';

/** Stands for cart tabs, held carts and table orders until they exist: one cart, no table. */
export function injectTableOrders(page: SalePageContext): SaleTableOrders {
  const notYet = () => page.pageError.set(NOT_YET);
  return {
    tableMode: signal(false).asReadonly(),
    tableSentQty: signal<Readonly<Record<string, string>>>({}).asReadonly(),
    activeMizName: signal<string | null>(null).asReadonly(),
    activeTabId: signal<string | null>(null).asReadonly(),
    showHeld: signal(false).asReadonly(),
    toggleHeld: notYet,
    holdOrder: notYet,
  };
}
