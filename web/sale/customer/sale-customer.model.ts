import { EffectRef, Injectable, Injector, computed, effect, inject, signal, untracked } from '@angular/core';

import { OperatorSessionService } from '../../access';
import { CartService, GENERIC_CUSTOMER_LABEL } from '../../sale-core';
import { POS_STORE, type Customer, type ServerId } from '../../store';
import { DeviceSessionService, SyncService } from '../../sync';
import { CreditCheckService } from './credit-check.service';
import { CustomerMandeService } from './customer-mande.service';
import type { MandeBalance } from './mande';
import { mandeLine, overLimitLine } from './mande-text';
import type { CustomerPick, NewCustomerRequest } from './picker/customer-choice';

export const CREATE_CUSTOMER_FAILED = 'ثبت مشتری جدید انجام نشد؛ دوباره تلاش کنید.';

const blank = (value: string | null | undefined): boolean => value === null || value === undefined || value === '';

/**
 * The sale page's party: the balance shown under the party button, the credit warning handed to
 * the payment panel and the picker's open state. Provided by the page, one per page.
 */
@Injectable()
export class SaleCustomerModel {
  private readonly cart = inject(CartService);
  private readonly sync = inject(SyncService);
  private readonly session = inject(DeviceSessionService);
  private readonly operators = inject(OperatorSessionService);
  private readonly store = inject(POS_STORE);
  private readonly mande = inject(CustomerMandeService);
  private readonly credit = inject(CreditCheckService);

  readonly mandeView = signal<MandeBalance | null>(null);
  readonly creditWarning = signal<string | null>(null);
  readonly showCustomerPicker = signal(false);
  readonly customers = signal<readonly Customer[]>([]);
  /** Why the last party could not be made; shown in the picker. */
  readonly createError = signal<string | null>(null);
  readonly mandeText = computed(() => {
    const view = this.mandeView();
    return view ? mandeLine(view) : null;
  });
  readonly overLimitText = computed(() => {
    const view = this.mandeView();
    return view ? overLimitLine(view) : null;
  });
  /** The device's default party, or null. */
  readonly defaultCustomerId = computed<ServerId | null>(() => {
    const id = this.session.dastgah()?.customerId;
    return blank(id) ? null : String(id);
  });

  /** Raised by each balance refresh; only the newest run may show its figure. */
  mandeSeq = 0;
  /** The same for credit checks, so an older check never replaces a newer warning. */
  private creditSeq = 0;
  lastNasieAmount = '0';
  /** Set by the page: gives the focus back to its entry box. */
  focusEntry: () => void = () => undefined;

  private readonly injector = inject(Injector);
  private watching: EffectRef | null = null;

  /**
   * Called once by the page when it starts: refreshes the balance now and again on every change
   * of the cart's party and on every pull or push.
   */
  start(): void {
    this.watching ??= effect(
      () => {
        this.cart.customerId();
        this.cart.customerClientUuid();
        this.sync.dataVersion();
        untracked(() => void this.refreshMande());
      },
      { injector: this.injector },
    );
  }

  /** The cart names the device's default party, or none at all, and nothing known only here. */
  private isGeneric(): boolean {
    if (!blank(this.cart.customerClientUuid())) return false;
    const id = this.cart.customerId();
    return blank(id) || String(id) === this.defaultCustomerId();
  }

  async refreshMande(): Promise<void> {
    const seq = ++this.mandeSeq;
    const show = (view: MandeBalance | null) => {
      if (this.mandeSeq === seq) this.mandeView.set(view);
    };
    if (this.isGeneric()) {
      show(null);
      return;
    }
    const customerId = this.cart.customerId();
    const clientUuid = this.cart.customerClientUuid();
    try {
      const local = await this.mande.compute(customerId, clientUuid);
      show(local);
      // A party known only on the device has nothing on the server to ask for.
      if (!local || blank(customerId) || !this.sync.online()) return;
      await this.mande.refreshOnline(customerId);
      show(await this.mande.compute(customerId, clientUuid));
    } catch (e) {
      console.error('[customer] the balance could not be read', e);
      show(null);
    }
  }

  onNasieAmountChange(amount: string): Promise<void> {
    return this.refreshCreditWarning(amount);
  }

  async refreshCreditWarning(amount: string = this.lastNasieAmount): Promise<void> {
    this.lastNasieAmount = amount;
    const seq = ++this.creditSeq;
    try {
      const verdict = await this.credit.check(this.cart.customerId(), this.cart.customerClientUuid(), amount);
      if (this.creditSeq === seq) this.creditWarning.set(verdict.warning);
    } catch (e) {
      console.error('[customer] the credit check failed', e);
    }
  }

  /** The marketer may not sell to the guest: a cart of a marketer needs a named party. */
  bazaryabGenericBlocked(): boolean {
    return this.operators.operator()?.naghsh === 'bazaryab' && this.isGeneric();
  }

  async loadCustomers(): Promise<void> {
    this.customers.set(await this.store.allCustomer());
  }

  openCustomerPicker(): void {
    this.createError.set(null);
    this.showCustomerPicker.set(true);
  }

  closeCustomerPicker(): void {
    this.showCustomerPicker.set(false);
    this.focusEntry();
  }

  onCustomerPicked(picked: CustomerPick): Promise<void> {
    this.cart.setCustomer(picked.id, picked.clientUuid, picked.label || GENERIC_CUSTOMER_LABEL);
    this.closeCustomerPicker();
    return this.refreshCreditWarning();
  }

  async onCreateLocalCustomer(request: NewCustomerRequest): Promise<void> {
    this.createError.set(null);
    let party: Customer;
    try {
      party = await this.sync.createLocalCustomer(request);
    } catch (e) {
      console.error('[customer] the new party could not be stored', e);
      this.createError.set(CREATE_CUSTOMER_FAILED);
      return;
    }
    try {
      await this.loadCustomers();
    } catch (e) {
      // The party is stored; the list catches up with the next reading.
      console.error('[customer] the party list could not be read again', e);
    }
    this.cart.setCustomer(party.id, party.clientUuid, party.name);
    this.closeCustomerPicker();
    await this.refreshCreditWarning();
  }
}
