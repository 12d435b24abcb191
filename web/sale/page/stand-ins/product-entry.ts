import { inject, signal } from '@angular/core';

import { normalizeDigits, toFa } from '../../../sale-core';
import { POS_STORE, type Kala } from '../../../store';
import type { ScanResult } from '../../camera';
import { quantityAsNumber } from '../../widgets';
import { addToCart, type ProductEntry, type SalePageContext } from '../context';

const NOT_FOUND = 'کالا با این بارکد یا کد پیدا نشد.';
const READ_FAILED = 'خواندن کالا ناموفق بود؛ دوباره تلاش کنید.';
const NOT_ADDED = 'کالا به فاکتور اضافه نشد.';

/**
 * Stands for product entry until it exists: a code is looked up as a barcode, then as an item code,
 * and added once; a pick adds its quantity. No quantity prefix rules, scale labels or keypad.
 */
export function injectProductEntry(page: SalePageContext): ProductEntry {
  const store = inject(POS_STORE);
  const barcodeResolving = signal(false);

  const add = (kala: Kala, qty: string) => {
    try {
      addToCart(page.cart, kala, qty);
    } catch (err) {
      page.pageError.set(err instanceof Error && err.message ? err.message : NOT_ADDED);
    }
  };

  const onBarcode = async (text: string) => {
    if (barcodeResolving() || page.submitting()) return;
    page.pageError.set('');
    const code = normalizeDigits(text).trim();
    if (!code) return;
    barcodeResolving.set(true);
    try {
      const kala = (await store.findKalaByBarcode(code)) ?? (await store.findKalaByCode(code));
      if (kala) add(kala, '1');
      else page.pageError.set(NOT_FOUND);
    } catch (err) {
      console.error('[sale] looking up a code failed', err);
      page.pageError.set(READ_FAILED);
    } finally {
      barcodeResolving.set(false);
      page.focusBarcode();
    }
  };

  return {
    barcodeResolving: barcodeResolving.asReadonly(),
    pendingVazniKala: signal<Kala | null>(null).asReadonly(),
    onBarcode,
    addPicked: (kala, qty) => {
      if (page.submitting()) return;
      page.pageError.set('');
      add(kala, qty ?? '1');
      page.focusBarcode();
    },
    scanToCart: async (code): Promise<ScanResult> => {
      const before = new Map(page.cart.lines().map((l) => [l.clientUuid, l.teadad]));
      await onBarcode(code);
      if (page.pageError()) return { ok: false, message: page.pageError() };
      const changed = page.cart.lines().find((l) => before.get(l.clientUuid) !== l.teadad);
      if (!changed) return { ok: false, message: NOT_ADDED };
      return { ok: true, message: `${changed.kalaName} · تعداد ${toFa(quantityAsNumber(changed.teadad) ?? changed.teadad)}` };
    },
  };
}
