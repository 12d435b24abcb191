import {
  afterNextRender,
  ChangeDetectionStrategy,
  Component,
  computed,
  ElementRef,
  inject,
  input,
  output,
  signal,
  viewChild,
} from '@angular/core';

import { ModalFocusDirective } from '../../../ui/modal-focus';
import { PosIconComponent } from '../../../ui/pos-icon';
import { toFa } from '../../../text';
import type { Customer, ServerId } from '../../../store';
import {
  buildPartyIndex,
  checkNewCustomer,
  GENERIC_PARTY_LABEL,
  isCurrentCustomer,
  pickOf,
  searchParties,
  shownPartyLabel,
  type CustomerPick,
  type NewCustomerRequest,
} from './customer-choice';

/** The sale's invoice, or a receipt or payment document of the money-document page. */
export type PickingFor = 'invoice' | 'moneyDocument';

const PICKING_WORDS: Readonly<Record<PickingFor, { lead: string; guest: string }>> = {
  invoice: { lead: 'فاکتور را به مشتری موردنظر اختصاص دهید.', guest: 'ادامهٔ فروش بدون انتخاب مشتری جدید' },
  moneyDocument: { lead: 'طرف حساب این دریافت یا پرداخت را انتخاب کنید.', guest: 'ثبت سند بدون انتخاب طرف حساب دیگر' },
};

/**
 * The party picker: search the device's parties, take the guest, or type a new party. It keeps no
 * state between openings; the page passes the list and the current party in.
 */
@Component({
  selector: 'app-customer-picker-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ModalFocusDirective, PosIconComponent],
  templateUrl: './customer-picker-dialog.html',
  styleUrl: './customer-picker-dialog.css',
})
export class CustomerPickerDialogComponent {
  readonly customers = input<readonly Customer[]>([]);
  readonly defaultLabel = input(GENERIC_PARTY_LABEL);
  readonly defaultCustomerId = input<ServerId | null>(null);
  readonly selectedCustomerId = input<ServerId | null>(null);
  readonly selectedClientUuid = input<string | null>(null);
  /** The page's word on a failed creation; the typed name and mobile stay for another try. */
  readonly createError = input<string | null>(null);
  /** What the party is picked for, which the header's line and the guest row's line speak of. */
  readonly pickingFor = input<PickingFor>('invoice');
  protected readonly words = computed(() => PICKING_WORDS[this.pickingFor()]);

  readonly picked = output<CustomerPick>();
  readonly createLocalCustomer = output<NewCustomerRequest>();
  readonly close = output<void>();

  protected readonly query = signal('');
  protected readonly formOpen = signal(false);
  protected readonly newName = signal('');
  protected readonly newMobile = signal('');
  private readonly formError = signal<string | null>(null);

  // The search index follows the list alone: a key press searches the index it already has.
  private readonly index = computed(() => buildPartyIndex(this.customers()));
  protected readonly listed = computed(() => searchParties(this.index(), this.query()));
  protected readonly countText = computed(() => `${toFa(this.listed().length)} نتیجه`);
  protected readonly guestLabel = computed(() => shownPartyLabel(this.defaultLabel()));
  protected readonly canSubmit = computed(() => this.newName().trim() !== '' && this.newMobile().trim() !== '');
  protected readonly errorText = computed(() => this.formError() ?? this.createError());
  protected readonly toFa = toFa;

  private readonly search = viewChild.required<ElementRef<HTMLInputElement>>('search');

  constructor() {
    afterNextRender(() => this.search().nativeElement.focus());
  }

  protected isCurrent(customer: Customer): boolean {
    return isCurrentCustomer(customer, this.selectedCustomerId(), this.selectedClientUuid());
  }

  /** Parties pulled from older servers may lack a mobile. */
  protected shownMobile(customer: Customer): string {
    return toFa(customer.mobile || '');
  }

  protected initialOf(customer: Customer): string {
    return [...(customer.name ?? '').trim()][0] ?? '';
  }

  protected pickGuest(): void {
    this.picked.emit({ id: this.defaultCustomerId(), clientUuid: null, label: this.defaultLabel() });
  }

  protected pick(customer: Customer): void {
    this.picked.emit(pickOf(customer));
  }

  protected onQuery(event: Event): void {
    this.query.set((event.target as HTMLInputElement).value);
  }

  protected onName(event: Event): void {
    this.newName.set((event.target as HTMLInputElement).value);
  }

  protected onMobile(event: Event): void {
    this.newMobile.set((event.target as HTMLInputElement).value);
  }

  protected toggleForm(): void {
    this.formOpen.update((open) => !open);
  }

  protected submit(event: Event): void {
    event.preventDefault();
    this.formError.set(null);
    const verdict = checkNewCustomer(this.newName(), this.newMobile());
    if (verdict === null) return;
    if ('error' in verdict) {
      this.formError.set(verdict.error);
      return;
    }
    // The fields keep what was typed: the page closes the picker when the party is made, and
    // when making it fails the operator can try again without typing everything anew.
    this.createLocalCustomer.emit(verdict);
  }

  protected readonly onCancel = () => this.close.emit();
}
