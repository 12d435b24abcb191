import { computed, inject, signal } from '@angular/core';

import { normalizeDigits, quantityText, readQuantity, refusalText, toFa } from '../../sale-core';
import { POS_STORE, type Kala } from '../../store';
import { DeviceSessionService } from '../../sync';
import type { ScanResult } from '../camera';
import { addToCart, type ProductEntry, type SalePageContext } from '../page/context';
import { parseQtyPrefix } from '../search';
import { quantityAsNumber } from '../widgets';
import { CatalogueCodes } from './catalogue-codes';
import { CodeQueue } from './code-queue';
import { parseScaleBarcode, scaleBarcodeQty } from './scale-barcode';

const NO_CODE = 'کد کالا را پس از «*» وارد کنید.';
const NOT_FOUND = 'کالا با این بارکد یا کد پیدا نشد.';
/** A code whose lookup ran past its time limit. */
const notFoundText = (code: string) => `کالا با بارکد یا کد «${code}» پیدا نشد.`;
const READ_FAILED = 'خواندن کالا ناموفق بود؛ دوباره تلاش کنید.';
const WHOLE_ONLY = 'این کالا به تعداد صحیح فروخته میشود.';
const NOT_POSITIVE = 'تعداد باید مثبت باشد.';
const NOT_ADDED = 'کالا به فاکتور اضافه نشد.';

/** A quantity that is 0 once written with three decimals would be refused when the sale is built. */
const isPositiveQty = (qty: string) => {
  const scaled = readQuantity(qty);
  return scaled !== null && scaled > 0n && quantityText(scaled) !== '0.000';
};

/**
 * Codes, picks, weighed items and the camera. Codes are looked up one at a time in the order they
 * arrived (`CodeQueue`); a submission waits for those scanned before it.
 */
export function injectProductEntry(page: SalePageContext): ProductEntry {
  const codes = new CatalogueCodes(page.kalaList, inject(POS_STORE));
  const session = inject(DeviceSessionService);
  const codeQueue = new CodeQueue();
  // Weighed items wait in the order they came: a second one looked up while the keypad is open for
  // the first gets its own keypad once the first closes. Each turn is its own copy of the item, so
  // the page opens a fresh keypad even for the same item twice.
  const vazniQueue = signal<readonly Kala[]>([]);
  const pendingVazniKala = computed(() => vazniQueue()[0] ?? null);
  const awaitKeypad = (kala: Kala) => vazniQueue.update((q) => [...q, { ...kala }]);

  /**
   * Runs a job after every job queued before it; the entry box gets the focus back after each. A
   * job past its time limit gives `timedOut()` and changes nothing once its late answer comes.
   */
  const serial = <T>(job: (expired: () => boolean) => Promise<T>, timedOut: () => T): Promise<T> =>
    codeQueue.run(job, timedOut).finally(() => page.focusBarcode());

  const add = (kala: Kala, qty: string, price?: string) => {
    try {
      if (price === undefined) addToCart(page.cart, kala, qty);
      else page.cart.addKala(kala, qty, price);
    } catch (err) {
      page.pageError.set(refusalText(err, NOT_ADDED));
    }
  };

  /** The whole-number rule, then the keypad for a weighed item without a quantity. */
  const place = (kala: Kala, qty: string | null) => {
    if (qty !== null && qty.includes('.') && !kala.vazni) {
      page.pageError.set(WHOLE_ONLY);
      qty = null;
    }
    if (qty !== null && !isPositiveQty(qty)) {
      page.pageError.set(NOT_POSITIVE);
      return;
    }
    if (kala.vazni && qty === null) awaitKeypad(kala);
    else add(kala, qty ?? '1');
  };

  /** The weighed item and its quantity and price of a scale label; null when the code is no label or names no item. */
  const scaleItem = async (code: string) => {
    const device = session.dastgah();
    const label = device ? parseScaleBarcode(code, device) : null;
    if (!device || !label) return null;
    const kala = await codes.findByCode(label.kalaCode);
    if (!kala) return null;
    return { kala, ...scaleBarcodeQty(label.rawValue, device.tarazuNoe, device.tarazuAshar, kala.sellPrice) };
  };

  /** The code a typed or scanned text looks up, after its quantity prefix. */
  const codeOf = (text: string) => {
    const prefix = parseQtyPrefix(text);
    return { prefix, code: normalizeDigits(prefix ? prefix.rest : text).trim() };
  };

  /** Looks the code up, then changes the cart, unless the lookup was given up meanwhile. */
  const lookUp = async (text: string, expired: () => boolean) => {
    page.pageError.set('');
    const { prefix, code } = codeOf(text);
    if (!code) {
      if (prefix) page.pageError.set(NO_CODE);
      return;
    }
    try {
      const scaled = prefix ? null : await scaleItem(code);
      const kala = scaled ? null : await codes.find(code);
      if (expired()) return;
      if (scaled) {
        if (!isPositiveQty(scaled.qty)) page.pageError.set(NOT_POSITIVE);
        else add(scaled.kala, scaled.qty, scaled.price);
      } else if (!kala) {
        page.pageError.set(NOT_FOUND);
      } else {
        place(kala, prefix?.qty ?? null);
      }
    } catch (err) {
      if (expired()) return;
      console.error('[sale] looking up a code failed', err);
      page.pageError.set(READ_FAILED);
    }
  };

  /** A code given up at its time limit is reported not found, named, and the codes after it go on. */
  const gaveUp = (text: string) => {
    const { code } = codeOf(text);
    console.error('[sale] a code lookup ran past its time limit and was given up', code);
    page.pageError.set(notFoundText(code));
    return notFoundText(code);
  };

  // A code that arrives while a sale is being stored waits for it and goes into the next cart.
  const onBarcode = (text: string): Promise<void> =>
    serial(
      (expired) => lookUp(text, expired),
      () => void gaveUp(text),
    );

  const closeKeypad = () => {
    vazniQueue.update((q) => q.slice(1));
    page.focusBarcode();
  };

  return {
    barcodeResolving: codeQueue.waiting,
    holdCodes: () => codeQueue.hold(),
    pendingVazniKala,
    onBarcode,
    addPicked: (kala, qty) => {
      if (page.submitting()) return;
      const pick = () => {
        page.pageError.set('');
        place(kala, qty);
        page.focusBarcode();
      };
      // Picked before the cart the register kept is back, it waits for that cart as a code does.
      if (page.loading()) void serial(async () => pick(), () => undefined);
      else pick();
    },
    onVazniKeypadSubmit: (qty) => {
      const kala = pendingVazniKala();
      if (kala) add(kala, qty);
      closeKeypad();
    },
    cancelPendingVazni: closeKeypad,
    scanToCart: (code): Promise<ScanResult> => {
      if (page.submitting()) return Promise.resolve({ ok: false, message: NOT_ADDED });
      // The lines are noted when this code's own turn comes, so a code queued before it is not reported as its line.
      return serial(async (expired): Promise<ScanResult> => {
        const before = new Map(page.cart.lines().map((l) => [l.clientUuid, l.teadad]));
        const waitingBefore = vazniQueue();
        await lookUp(code, expired);
        const waiting = vazniQueue().find((k) => !waitingBefore.includes(k));
        if (waiting) return { ok: true, message: `«${waiting.name}» وزنی است؛ مقدار را وارد کنید.`, close: true };
        if (page.pageError()) return { ok: false, message: page.pageError() };
        const changed = page.cart.lines().find((l) => before.get(l.clientUuid) !== l.teadad);
        if (!changed) return { ok: false, message: NOT_ADDED };
        return { ok: true, message: `${changed.kalaName} · تعداد ${toFa(quantityAsNumber(changed.teadad) ?? changed.teadad)}` };
      }, (): ScanResult => ({ ok: false, message: gaveUp(code) }));
    },
  };
}
