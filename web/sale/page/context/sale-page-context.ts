import type { Signal, WritableSignal } from '@angular/core';

import type { PaymentPanelComponent } from '../../../payment';
import type { CardChargeLoop } from '../../../payment/card';
import type { CartService } from '../../../sale-core';
import type { Kala } from '../../../store';
import type { ProductEntry, SaleSubmission, SaleTableOrders } from './seams';

/** What the pieces of the sale page read and set of the page they work in. */
export interface SalePageContext {
  readonly cart: CartService;
  /** The catalogue, read once when the page opens. */
  readonly kalaList: Signal<readonly Kala[]>;
  /** The page's one inline alert; empty when there is none. */
  readonly pageError: WritableSignal<string>;
  /** The reference data or the carts the register kept are still being read. */
  readonly loading: Signal<boolean>;
  readonly tileLayout: Signal<boolean>;
  readonly isPhone: Signal<boolean>;
  /** Made after the pieces: read it only once the page is running. */
  readonly cardLoop: CardChargeLoop;
  /** The invoice note field is open. */
  readonly showNote: WritableSignal<boolean>;
  readonly submission: SaleSubmission;
  /** Made after the submission: read it only once the page is running. */
  readonly tables: SaleTableOrders;
  /** Made after the submission: read it only once the page is running. */
  readonly entry: ProductEntry;
  /** A submission or provisional save is running. */
  submitting(): boolean;
  /** The payment panel of the table layout, while it is shown. */
  paymentPanel(): PaymentPanelComponent | undefined;
  /** Puts the focus back into the entry box (when nothing else holds it). */
  focusBarcode(): void;
}
