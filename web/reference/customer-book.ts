import { computed, signal } from '@angular/core';

import { buildPartyIndex, MOBILE_LENGTH_ERROR, searchParties } from '../sale/customer/picker/customer-choice';
import { normalizeDigits } from '../text';
import type { Customer } from '../store';

export const NAME_REQUIRED = 'نام را وارد کنید.';
export const CREATE_FAILED = 'ثبت طرف حساب انجام نشد؛ دوباره تلاش کنید.';

/** More rows than the tallest window shows with the list's buffer. */
export const FIRST_PARTIES = 40;

export interface CustomerBookDeps {
  /** The first `limit` parties, in the order of `allCustomer`. */
  firstCustomers(limit: number): Promise<Customer[]>;
  allCustomer(): Promise<Customer[]>;
  createLocalCustomer(typed: { name: string; mobile: string }): Promise<Customer>;
}

/**
 * The parties page: the list, its search and the new-party form. The search index follows only
 * the list, so a key press runs the search on the index it already has. The first parties are read
 * and shown while the rest are read, which at a shop of tens of thousands takes a good second;
 * until then a search lists the matches among those read, which come first in its answer anyway,
 * and the count waits for all.
 */
export class CustomerBook {
  readonly parties = signal<readonly Customer[]>([]);
  /** Some rows can be shown. */
  readonly loaded = signal(false);
  /** Every party has been read. */
  readonly complete = signal(false);
  readonly query = signal('');
  readonly formOpen = signal(false);
  readonly name = signal('');
  readonly mobile = signal('');
  readonly error = signal('');
  readonly saving = signal(false);

  /** How many times the index was built; a key press must not add to it. */
  indexBuilds = 0;

  readonly index = computed(() => {
    this.indexBuilds++;
    return buildPartyIndex(this.parties());
  });
  readonly shown = computed(() => searchParties(this.index(), this.query()));

  /** The latest read begun; an older one ending after it does not replace its list. */
  private reads = 0;

  constructor(private readonly deps: CustomerBookDeps) {}

  async load(): Promise<void> {
    const read = ++this.reads;
    const first = await this.deps.firstCustomers(FIRST_PARTIES);
    if (read === this.reads) this.parties.set(first);
    this.loaded.set(true);
    await this.readAll();
  }

  private async readAll(): Promise<void> {
    const read = ++this.reads;
    const all = await this.deps.allCustomer();
    if (read !== this.reads) return;
    this.parties.set(all);
    this.complete.set(true);
  }

  toggleForm(): void {
    this.formOpen.update((open) => !open);
  }

  /**
   * Makes the typed party on the device, or finds the one that has the mobile already; either way
   * the party is in the list afterwards. A refused or failed entry keeps what was typed.
   */
  async createNew(): Promise<void> {
    if (this.saving()) return;
    this.error.set('');
    const mobile = normalizeDigits(this.mobile());
    this.mobile.set(mobile);
    const name = this.name().trim();
    if (name === '') return this.error.set(NAME_REQUIRED);
    if (!/^[0-9]{11}$/.test(mobile.trim())) return this.error.set(MOBILE_LENGTH_ERROR);
    this.saving.set(true);
    try {
      await this.deps.createLocalCustomer({ name, mobile: mobile.trim() });
    } catch (e) {
      console.error('[reference] making a local party failed', e);
      this.error.set(CREATE_FAILED);
      return;
    } finally {
      this.saving.set(false);
    }
    this.name.set('');
    this.mobile.set('');
    this.formOpen.set(false);
    await this.readAll();
  }
}
