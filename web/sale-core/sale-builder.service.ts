import { Injectable, inject } from '@angular/core';

import {
  CartSnapshot,
  POS_STORE,
  Sale,
  SaleNoe,
  SalePayment,
  SaleVaziat,
  ServerId,
  SoldCartWrite,
  nowIso,
  readHavaleMode,
  uuid7,
} from '../store';
import { ShiftService } from '../shift';
import {
  AuditService,
  DeviceApiService,
  DeviceSessionService,
  SYNC_ACCESS,
  SyncService,
  isOfflineFailure,
  newOutboxRow,
  serverMessageOf,
  toFaktorPayload,
} from '../sync';
import type { ReturnedSale } from './return-totals';
import { SaleNumberingService } from './sale-numbering.service';
import { INVALID_CART, ValidatedCart, validateSaleCart } from './sale-validation';

export interface FinalizeOptions {
  noe: SaleNoe;
  vaziat?: SaleVaziat;
  /** For a return: the sale it takes back. */
  aslClientUuid?: string | null;
  /** The approving manager (a return without invoice). */
  taeedKonandeKarbarId?: ServerId | null;
  /** The cart the sale empties and the card charges it takes, written in the sale's own transaction. */
  sold?: SoldCartWrite;
}

export const NO_OPERATOR_MESSAGE = 'هیچ اپراتوری وارد نشده است؛ برای ثبت فاکتور ابتدا وارد شوید.';
export const EDIT_ONLY_SALES = 'فقط فاکتور فروش ویرایش میشود.';
export const EDIT_NOT_FINAL = 'فاکتور قطعی ویرایش نمیشود؛ برای اصلاح، ابطال با دلیل یا برگشت بزنید.';
export const EDIT_NO_VOID = 'فاکتور از این مسیر باطل نمیشود.';
export const DELETE_ONLY_MOVAGHAT = 'فقط فاکتور موقت حذف میشود.';
export const SETTLE_NEEDS_OPEN_SHIFT = 'برای تسویهٔ این فاکتور ابتدا شیفت را باز کنید.';
/** The server took an edited sale and this device could not write it yet. */
export const TAKEN_NOT_WRITTEN =
  'ویرایش فاکتور روی سرور ثبت شد اما روی این دستگاه ذخیره نشد؛ برنامه را نبندید و دوباره «ثبت» بزنید تا روی دستگاه هم ذخیره شود.';

/**
 * The server took the edited sale and the device could not write it: the sale is the server's
 * now, and `sale` is it as the device is to write it.
 */
export class TakenNotWrittenError extends Error {
  constructor(readonly sale: Sale) {
    super(TAKEN_NOT_WRITTEN);
  }
}

/** A sale the server has taken, as the device is to write it. */
interface TakenWrite {
  id: number;
  record: Sale;
  sold: SoldCartWrite | undefined;
}
const EDIT_ACTION = 'ویرایش فاکتور';
const DELETE_ACTION = 'حذف فاکتور';

/**
 * The operator's text for a failed server edit or delete of a sale the server already has:
 * the offline sentence when no answer came or the device is offline, else the server's message.
 */
export function netErrorText(error: unknown, action: string): string {
  if (isOfflineFailure(error)) return `این فاکتور به سرور رفته است؛ برای ${action} اتصال به سرور لازم است.`;
  return serverMessageOf(error) ?? `${action} ناموفق بود.`;
}

/** Starts the work without waiting for it; its failure is of no concern to the caller. */
function inBackground(work: () => Promise<unknown>): void {
  try {
    work().catch(() => undefined);
  } catch {
    // A synchronous failure is ignored as well.
  }
}

/**
 * The card charges a sale keeps on its record: a provisional sale those of the cart it was saved
 * from (`fate` "provisional"), for its settlement to take; any other sale none, its rows naming
 * the charges it took.
 */
function withCartCharges(sale: Sale, cart: CartSnapshot, fate: SoldCartWrite['fate'] | undefined): Sale {
  const { cardCharges: _kept, ...rest } = sale;
  const charges = cart.charges ?? [];
  return fate === 'provisional' && charges.length > 0 ? { ...rest, cardCharges: charges.map((c) => ({ ...c })) } : rest;
}

/** The fields of a sale that come from its cart, its payments and their totals. */
function fromCart(cart: CartSnapshot, payments: readonly SalePayment[], { totals, lines }: ValidatedCart) {
  return {
    customerId: cart.customerId ?? null,
    customerClientUuid: cart.customerClientUuid ?? null,
    mizName: cart.mizName ?? null,
    kalaList: lines,
    pardakhtList: [...(payments ?? [])],
    takhfif: totals.effectiveTakhfifKol,
    tozihat: cart.tozihat || '',
    mablaghKolBedoneTakhfif: totals.mablaghKolBedoneTakhfif,
    maliat: totals.maliat,
    mablaghKol: totals.mablaghKol,
  } satisfies Partial<Sale>;
}

/**
 * Turns a finished cart into a recorded sale, and edits, settles and deletes provisional sales:
 * locally while the server has not received them, on the server once it has.
 */
@Injectable({ providedIn: 'root' })
export class SaleBuilderService {
  private readonly store = inject(POS_STORE);
  private readonly session = inject(DeviceSessionService);
  private readonly api = inject(DeviceApiService);
  private readonly sync = inject(SyncService);
  private readonly audit = inject(AuditService);
  private readonly access = inject(SYNC_ACCESS);
  private readonly shifts = inject(ShiftService);
  readonly numbering = inject(SaleNumberingService);
  /** Sales the server took whose device write failed, by local id, waiting to be written again. */
  private readonly unwritten = new Map<number, TakenWrite>();

  validateCart(cart: CartSnapshot, payments: readonly SalePayment[], vaziat: SaleVaziat, returned?: ReturnedSale): ValidatedCart {
    return validateSaleCart(cart, payments ?? [], vaziat, this.session.dastgah(), returned);
  }

  /**
   * The sale a return takes back, with the returns already made of it, as stored now; a return
   * is checked against these rather than against what its caller read earlier.
   */
  private async returnedSale(aslClientUuid: string): Promise<ReturnedSale> {
    const sale = await this.store.getSaleByClientUuid(aslClientUuid);
    if (!sale) throw new Error(INVALID_CART);
    return { sale, returns: await this.store.returnsOfSale(aslClientUuid) };
  }

  /** The device code for an exit-slip number: only a final sale in the mode of one slip per sale gets one. */
  slipDastgahCode(noe: SaleNoe, vaziat: SaleVaziat): string | undefined {
    const dastgah = this.session.dastgah();
    if (readHavaleMode(dastgah) !== 'harForosh' || noe !== 'forosh' || vaziat !== 'ghatei') return undefined;
    return dastgah?.code?.trim() || undefined;
  }

  /**
   * Validates, numbers and stores the sale with its outbox row (and its exit-slip number), and with
   * what it takes of its cart (`options.sold`), in one transaction, then asks for a push. A failure
   * stores nothing and takes no number.
   */
  async finalizeSale(
    cart: CartSnapshot,
    payments: readonly SalePayment[],
    options: FinalizeOptions = { noe: 'forosh' },
  ): Promise<Sale> {
    const vaziat = options.vaziat ?? 'ghatei';
    const aslClientUuid = options.noe === 'bargasht' ? options.aslClientUuid ?? null : null;
    const returned = aslClientUuid ? await this.returnedSale(aslClientUuid) : undefined;
    const validated = this.validateCart(cart, payments, vaziat, returned);
    const karbarId = this.access.currentKarbarId();
    if (!karbarId) throw new Error(NO_OPERATOR_MESSAGE);
    const now = nowIso();
    const draft: Sale = {
      clientUuid: uuid7(),
      shomareDastgah: '',
      tarikh: now,
      noe: options.noe,
      vaziat,
      aslClientUuid: options.aslClientUuid ?? null,
      karbarId,
      ...fromCart(cart, payments, validated),
      mojodiManfi: false,
      syncStatus: 'pending',
      serverMessage: null,
      serverId: null,
      createdAt: now,
      shiftClientUuid: this.shifts.currentShift()?.clientUuid ?? null,
      taeedKonandeKarbarId: options.taeedKonandeKarbarId ?? null,
    };
    const sale = await this.store.saveNumberedSaleWithOutbox(
      withCartCharges(draft, cart, options.sold?.fate),
      (counter) => this.numbering.shomareOf(counter),
      (numbered) => newOutboxRow('faktor', numbered.clientUuid, toFaktorPayload(numbered), numbered.createdAt),
      this.slipDastgahCode(options.noe, vaziat),
      // Another return of the same sale (a second tab on this store) may have been stored since
      // the returns were read: the return is checked again, and its figures taken, inside the
      // transaction that stores it.
      aslClientUuid
        ? async (checking) => {
            const now = await this.returnedSale(aslClientUuid);
            return { ...checking, ...fromCart(cart, payments, this.validateCart(cart, payments, vaziat, now)) };
          }
        : undefined,
      options.sold,
    );
    this.pushSoon();
    return sale;
  }

  /**
   * Edits a provisional sale ("movaghat") or settles it ("ghatei"). An unsent sale changes with its
   * outbox row; one the server has needs the server, and fails with a Persian sentence when the
   * server cannot be reached or refuses, changing nothing locally. What the sale takes of its cart
   * (`sold`) is written with the local record.
   */
  async editSale(sale: Sale, cart: CartSnapshot, payments: readonly SalePayment[], vaziat: SaleVaziat, sold?: SoldCartWrite): Promise<Sale> {
    if (sale.id === undefined || sale.id === null || sale.noe !== 'forosh') throw new Error(EDIT_ONLY_SALES);
    if ((sale.vaziat ?? 'ghatei') !== 'movaghat') throw new Error(EDIT_NOT_FINAL);
    if (vaziat === 'batel') throw new Error(EDIT_NO_VOID);
    const validated = this.validateCart(cart, payments, vaziat);
    const id = sale.id;
    const record: Sale = withCartCharges(
      {
        ...sale,
        vaziat,
        karbarId: this.access.currentKarbarId() ?? sale.karbarId,
        ...fromCart(cart, payments, validated),
        syncStatus: 'pending',
        serverMessage: null,
      },
      cart,
      sold?.fate,
    );
    if (vaziat === 'ghatei') record.shiftClientUuid = await this.settleShiftOf(sale);
    let payload = toFaktorPayload(record);
    const slipCode = this.slipDastgahCode('forosh', vaziat);

    await this.sync.exclusive(async () => {
      if (await this.store.updateUnsentSale(id, record, payload, slipCode, sold)) return;
      if (slipCode && !record.shomareGhabzDastgah) {
        record.shomareGhabzDastgah = await this.store.nextGhabzNumber(slipCode);
        payload = { ...payload, shomareGhabzDastgah: record.shomareGhabzDastgah };
      }
      let answer;
      try {
        answer = await this.api.editFaktor(record.clientUuid, payload);
      } catch (error) {
        throw new Error(netErrorText(error, EDIT_ACTION));
      }
      record.syncStatus = 'sent';
      record.serverId = answer?.id ?? sale.serverId;
      record.mojodiManfi = answer?.mojodiManfi === true;
      await this.writeTaken({ id, record, sold });
    });

    this.pushSoon();
    inBackground(() =>
      this.audit.log(
        vaziat === 'ghatei' ? 'settle_movaghat' : 'edit_movaghat',
        'faktor',
        sale.clientUuid,
        { vaziat: sale.vaziat },
        { vaziat },
      ),
    );
    return record;
  }

  /**
   * Writes on the device a sale the server has taken, with what it takes of its cart. A write that
   * fails is tried again at once; failing again, the card charges the server's sale names are at
   * least marked used by it, so nothing else may take them, and the whole write waits in
   * `unwritten` for `writeTakenAgain`, which every submission runs first. Fails then with
   * `TakenNotWrittenError`: the sale is stored on the server.
   */
  private async writeTaken(write: TakenWrite): Promise<void> {
    try {
      await this.store.updateSaleWithCart(write.id, write.record, write.sold);
      return;
    } catch (first) {
      console.error('[sale] writing a sale the server took failed; writing it again', first);
    }
    try {
      await this.store.updateSaleWithCart(write.id, write.record, write.sold);
      return;
    } catch (again) {
      console.error('[sale] writing a sale the server took failed again', again);
    }
    this.unwritten.set(write.id, write);
    const uuids = write.sold?.fate === 'sale' ? write.sold.cardTxnClientUuids : [];
    if (uuids.length > 0) {
      await this.store
        .markCardTxnUsed(uuids, write.record.clientUuid)
        .catch((e) => console.error('[sale] marking the card charges of a sale the server took failed', e));
    }
    throw new TakenNotWrittenError(write.record);
  }

  /**
   * Writes again the sales the server took that the device could not write; fails with the
   * sentence of `writeTaken` while one still cannot be written, before anything may take a charge.
   */
  async writeTakenAgain(): Promise<void> {
    for (const write of [...this.unwritten.values()]) {
      try {
        await this.store.updateSaleWithCart(write.id, write.record, write.sold);
        this.unwritten.delete(write.id);
      } catch (error) {
        console.error('[sale] writing a sale the server took failed', error);
        throw new Error(TAKEN_NOT_WRITTEN);
      }
    }
  }

  /**
   * The shift a provisional sale is settled into, the one whose drawer takes its money: its own
   * while that is open, else the signed-in operator's open shift, so a closed shift's figures
   * never change. Fails with a Persian sentence when neither is open.
   */
  async settleShiftOf(sale: Sale): Promise<string> {
    const own = sale.shiftClientUuid ? await this.store.getShiftByClientUuid(sale.shiftClientUuid) : undefined;
    if (own && own.closedAt == null) return own.clientUuid;
    // The shift service may not have read the operator's shift yet; the store knows.
    const open =
      this.shifts.currentShift() ?? (await this.store.getOpenShiftForKarbar(this.access.currentKarbarId() ?? null));
    if (!open) throw new Error(SETTLE_NEEDS_OPEN_SHIFT);
    return open.clientUuid;
  }

  /** Deletes a provisional sale: locally with its unsent row, or on the server once it has it. */
  async deleteMovaghat(sale: Sale): Promise<void> {
    if (sale.id === undefined || sale.id === null || sale.vaziat !== 'movaghat') throw new Error(DELETE_ONLY_MOVAGHAT);
    const id = sale.id;
    await this.sync.exclusive(async () => {
      if (await this.store.deleteUnsentSale(id)) return;
      try {
        await this.api.deleteFaktor(sale.clientUuid);
      } catch (error) {
        throw new Error(netErrorText(error, DELETE_ACTION));
      }
      await this.store.deleteSale(id);
    });
    inBackground(() => this.sync.refreshCounts());
    inBackground(() => this.audit.log('delete_movaghat', 'faktor', sale.clientUuid));
  }

  private pushSoon(): void {
    inBackground(() => this.sync.refreshCounts());
    inBackground(() => this.sync.pushOutbox());
  }
}
