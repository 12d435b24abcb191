import type { Signal } from '@angular/core';

import type { DialogPayment } from '../../../payment';
import type { CarriedCharge } from '../../../payment/card';
import type { LineChange } from '../../../sale-core';
import type { ScanResult } from '../../camera';
import type { Kala, Sale } from '../../../store';

/** Submission, completion, the provisional save and the phone's payment overlay. */
export interface SaleSubmission {
  readonly submitting: Signal<boolean>;
  /** A provisional sale is loaded for editing. */
  readonly editing: Signal<boolean>;
  /** The local id of the sale being edited, for the card order reference; null when none. */
  readonly editClientUuid: Signal<string | null>;
  readonly editingSale: Signal<Sale | null>;
  /**
   * The page opened on a tab that was editing a sale (its mark): the tab's cart is already loaded,
   * the page goes back into edit mode. Nothing in table mode.
   */
  resumeEditFromDraft(saleId: number): Promise<void>;
  /** Drops the edit and its cart and opens the sale's page. */
  cancelEdit(): Promise<void>;
  /** Leaves return mode with an empty cart. */
  cancelReturnNoInvoice(): void;
  /** A return without invoice. */
  readonly returnMode: Signal<boolean>;
  /** The phone's payment overlay is open. */
  readonly payOpen: Signal<boolean>;
  /** The payment dialog of the tile layout is open. */
  readonly showPayment: Signal<boolean>;
  canSubmitNew(): boolean;
  canSaveMovaghat(): boolean;
  submitNew(): void;
  saveMovaghat(): void;
  cancelSale(): void;
  /** The cancel confirmation is shown; `confirmCancel` empties the cart, `dismissCancel` keeps it. */
  readonly cancelAsked: Signal<boolean>;
  /** What the cancel confirmation asks, by its title, message and confirm label. */
  readonly cancelTexts: Signal<{ title: string; message: string; confirmLabel: string }>;
  /** Under the cancel question: the cart's card payment that no sale took, with its amount. */
  readonly cancelNote: Signal<string | null>;
  confirmCancel(): void;
  dismissCancel(): void;
  /**
   * The gate every change of a line passes: `apply` runs at once (true) unless the change gives up
   * a card charge the cart carries; then it asks as cancelling does and runs once the cashier
   * agrees, `kept` when not (false).
   */
  changeLines(change: LineChange, apply: () => void, kept?: () => void): boolean;
  /** The card charges the cart carries, as the sale screen shows them. */
  readonly carried: Signal<readonly CarriedCharge[]>;
  /** The cart lost its last line: its card reference goes with it. */
  cartEmptied(): void;
  /** The success notice of the last save, while it shows. */
  readonly notice: Signal<{ shomare: string; change: string | null } | null>;
  printLastReceipt(): void;
  printReceipt(): void;
  openPay(): void;
  closePay(): void;
  /** Tile layout: opens the payment dialog. */
  openPayment(): void;
  closePayment(): void;
  onPaymentConfirmed(payments: readonly DialogPayment[]): void;
}

/** Cart tabs, held carts and table orders. */
export interface SaleTableOrders {
  /** A table's order is on the page. */
  readonly tableMode: Signal<boolean>;
  /** Per line `clientUuid`, the quantity already sent to the kitchen. */
  readonly tableSentQty: Signal<Readonly<Record<string, string>>>;
  readonly activeMizName: Signal<string | null>;
  readonly activeTabId: Signal<string | null>;
  readonly showHeld: Signal<boolean>;
  toggleHeld(): void;
  holdOrder(): void;
  /** Marks the active tab with the local id of the sale being edited in it (null: none). */
  setEditingForActive(saleId: number | null): void;
  /** The edit the active tab was marked with at start-up, once; null later or when none. */
  consumePendingEdit(): number | null;
  /** The table's sale is stored: leave table mode, delete its order and go back to the tables. */
  settleTable(): Promise<void>;
}

/** Putting products into the cart: codes, picks, weighed items and the camera. */
export interface ProductEntry {
  /** A code is being looked up. */
  readonly barcodeResolving: Signal<boolean>;
  /**
   * Resolves once every code scanned so far has been answered; codes scanned from then on wait
   * until the release it gives is called. A submission reads the cart in between.
   */
  holdCodes(): Promise<() => void>;
  /** A weighed item waiting for its quantity in the keypad. */
  readonly pendingVazniKala: Signal<Kala | null>;
  onBarcode(text: string): Promise<void>;
  addPicked(kala: Kala, qty: string | null): void;
  /** The keypad confirmed a quantity (three decimals) for the waiting item. */
  onVazniKeypadSubmit(qty: string): void;
  /** The keypad was cancelled: the waiting item is dropped. */
  cancelPendingVazni(): void;
  /** The camera's handler. */
  scanToCart(code: string): Promise<ScanResult>;
}
