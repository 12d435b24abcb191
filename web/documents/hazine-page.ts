import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { RouterLink } from '@angular/router';

import { OperatorSessionService } from '../access';
import { MoneyFieldComponent } from '../ui/money-field';
import { PageHeaderComponent } from '../ui/page-header';
import { badgeClass, listStatusLabel } from '../history/sale-text';
import { POS_PRINTER } from '../print';
import { formatRial, toFa } from '../text';
import { CustomerPickerDialogComponent } from '../sale/customer/picker';
import { ShiftService } from '../shift';
import { POS_STORE, uuid7, type HazineNoe, type ServerId } from '../store';
import { AuditService, DeviceSessionService, SyncService } from '../sync';
import { localTime, NOE_LABELS } from './hazine-form';
import { DEFAULT_PARTY_LABEL, HazinePageModel } from './hazine-page-model';

const valueOf = (event: Event): string => (event.target as HTMLInputElement).value;
const idOf = (event: Event): ServerId | null => valueOf(event) || null;

/** Money received from or paid to a party outside a sale, with the day's documents and their reprints. */
@Component({
  selector: 'app-hazine-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [PageHeaderComponent, MoneyFieldComponent, CustomerPickerDialogComponent, RouterLink],
  template: `
    <div class="page workspace-page" data-page="hazine">
      <div class="column">
        <app-page-header title="دریافت و پرداخت" section="گردش صندوق" icon="wallet"
          description="ورود و خروج وجه را با طرف حساب و توضیح دقیق ثبت کنید."
          help="نوع دریافت یا پرداخت، طرف حساب، روش و مبلغ ریالی را تعیین کنید. ثبت کارتخوان در این صفحه دستی است (مبلغ به کارتخوان فرستاده نمیشود)؛ تأیید پرداخت را روی دستگاه بررسی کنید. رسیدهای امروز در همین صفحه قابل چاپاند.">
          <div class="heading-metric"><strong class="today-count">{{ fa(model.today().length) }}</strong><span>عملیات امروز</span></div>
        </app-page-header>

        <!-- Not before the operator's shift has been read, so an open shift never flashes as missing. -->
        @if (shifts.shiftRead() && !shifts.hasOpenShift()) {
          <div class="alert no-shift" role="alert">⛔ شیفتی باز نیست؛ بدون شیفت باز دریافت/پرداختی ثبت نمیشود. <a routerLink="/shift">باز کردن شیفت</a></div>
        }

        <section class="pos-card form">
          <div class="segmented type" role="group">
            <button type="button" class="pos-btn" [class.is-active]="form().type === 'daryaft'" [attr.aria-pressed]="form().type === 'daryaft'"
                    (click)="model.selectType('daryaft')">دریافت</button>
            <button type="button" class="pos-btn" [class.is-active]="form().type === 'pardakht'" [attr.aria-pressed]="form().type === 'pardakht'"
                    (click)="model.selectType('pardakht')">پرداخت</button>
          </div>

          <button type="button" class="pos-btn party" (click)="model.openPicker()">👤 {{ model.customerLabel() }}</button>
          @if (!model.hasCustomer()) {
            <p class="muted party-note">انتخاب طرف حساب الزامی است.</p>
          }

          <div class="segmented noe" role="group">
            @for (noe of methods(); track noe) {
              <button type="button" class="pos-btn" [class.is-active]="form().noe === noe" [attr.aria-pressed]="form().noe === noe"
                      (click)="model.selectNoe(noe)">{{ noeLabel[noe] }}</button>
            }
          </div>

          @switch (form().noe) {
            @case ('havale') {
              <label class="field">
                <span>حساب بانکی</span>
                <select class="pos-input" name="hesabBankiId" (change)="model.patch({ hesabBankiId: id($event) })">
                  <option value="" [selected]="form().hesabBankiId === null">انتخاب…</option>
                  @for (account of model.accounts(); track account.id) {
                    <option [value]="account.id" [selected]="form().hesabBankiId === account.id">{{ account.name }} — {{ account.bankName }}</option>
                  }
                </select>
              </label>
              <label class="field">
                <span>کد پیگیری</span>
                <input class="pos-input" name="kodPeygiri" autocomplete="off" [value]="form().kodPeygiri" (input)="model.patch({ kodPeygiri: value($event) })" />
              </label>
            }
            @case ('chek') {
              <label class="field">
                <span>بانک</span>
                <select class="pos-input" name="bankId" (change)="model.patch({ bankId: id($event) })">
                  <option value="" [selected]="form().bankId === null">انتخاب…</option>
                  @for (bank of model.banks(); track bank.id) {
                    <option [value]="bank.id" [selected]="form().bankId === bank.id">{{ bank.name }}</option>
                  }
                </select>
              </label>
              <label class="field">
                <span>شعبه</span>
                <input class="pos-input" name="shobeBank" autocomplete="off" [value]="form().shobeBank" (input)="model.patch({ shobeBank: value($event) })" />
              </label>
              <label class="field">
                <span>شماره چک</span>
                <input class="pos-input ltr" name="shomareCheck" inputmode="numeric" autocomplete="off" [value]="form().shomareCheck"
                       (input)="model.patch({ shomareCheck: value($event) })" />
              </label>
              <label class="field">
                <span>شماره صیادی (۱۶ رقم)</span>
                <input class="pos-input ltr" name="shomareSayadi" inputmode="numeric" maxlength="16" autocomplete="off" [value]="form().shomareSayadi"
                       (input)="model.patch({ shomareSayadi: value($event) })" />
              </label>
              <label class="field">
                <span>تاریخ سررسید (شمسی، مثل ۱۴۰۵/۰۸/۱۵)</span>
                <input class="pos-input ltr" name="sarresidText" inputmode="numeric" placeholder="۱۴۰۵/۰۸/۱۵" autocomplete="off" [value]="form().sarresidText"
                       (input)="model.patch({ sarresidText: value($event) })" />
              </label>
              <label class="field">
                <span>نام پرداختکننده</span>
                <input class="pos-input" name="pardakhtKonandeName" autocomplete="off" [value]="form().pardakhtKonandeName"
                       (input)="model.patch({ pardakhtKonandeName: value($event) })" />
              </label>
            }
            @case ('pos') {
              <label class="field">
                <span>کارتخوان</span>
                <select class="pos-input" name="posDeviceId" (change)="model.patch({ posDeviceId: id($event) })">
                  <option value="" [selected]="form().posDeviceId === null">انتخاب…</option>
                  @for (terminal of device.posDevices(); track terminal.id) {
                    <option [value]="terminal.id" [selected]="form().posDeviceId === terminal.id">{{ terminal.name }}</option>
                  }
                </select>
              </label>
            }
          }

          <label appMoneyField class="field" name="mablagh" [value]="form().mablagh" [take]="takeAmount" [refusal]="model.amountError()" refusalClass="amount-error">
            <span>مبلغ (ریال)</span>
          </label>
          <label class="field">
            <span>توضیحات</span>
            <input class="pos-input" name="tozihat" autocomplete="off" [value]="form().tozihat" (input)="model.patch({ tozihat: value($event) })" />
          </label>

          @if (model.error(); as error) {
            <div class="alert error" role="alert">
              <span>{{ error }}</span>
              @if (model.unprinted()) {
                <button type="button" class="pos-btn print-unprinted" (click)="model.printUnprinted()">چاپ رسید</button>
              }
            </div>
          }
          <button type="button" class="pos-btn pos-btn--primary submit" [disabled]="!model.hasCustomer()" (click)="model.submit()">ثبت</button>
        </section>

        <section class="pos-card today">
          <h2>دریافت/پرداختهای امروز</h2>
          <div class="list">
            @for (doc of model.today(); track doc.clientUuid) {
              <div class="row doc">
                @if (doc.type === 'daryaft') {
                  <strong class="kind success">دریافت</strong>
                } @else {
                  <strong class="kind danger">پرداخت</strong>
                }
                <span class="ltr amount">{{ rial(doc.mablagh) }}</span>
                <span class="pos-badge" [class]="badgeClass(doc.syncStatus)">{{ statusLabel(doc.syncStatus) }}</span>
                <span class="grow muted detail">{{ noeText(doc.noe) }}، {{ fa(time(doc.tarikh)) }}@if (doc.tozihat) {<span class="note"> — {{ doc.tozihat }}</span>}</span>
                <button type="button" class="pos-btn pos-btn--ghost reprint" (click)="model.print(doc)">چاپ رسید</button>
              </div>
            } @empty {
              <p class="empty">امروز دریافت/پرداختی ثبت نشده است</p>
            }
          </div>
        </section>
      </div>

      @if (model.pickerOpen()) {
        <app-customer-picker-dialog [customers]="model.customers()" [defaultLabel]="defaultLabel" [defaultCustomerId]="model.defaultCustomerId()" pickingFor="moneyDocument"
          [selectedCustomerId]="form().customerId" [selectedClientUuid]="form().customerClientUuid" [createError]="model.createError()"
          (picked)="model.onPicked($event)" (createLocalCustomer)="model.onCreateCustomer($event)" (close)="model.closePicker()" />
      }
    </div>
  `,
  styleUrl: './document-page.css',
  styles: `
    .column {
      max-width: 560px;
    }
    .party {
      justify-self: stretch;
      text-align: start;
    }
    .party-note {
      margin: -4px 0 0;
      font-size: 0.8rem;
    }
    .alert.error {
      display: flex;
      flex-wrap: wrap;
      align-items: center;
      justify-content: space-between;
      gap: 8px;
    }
    .success {
      color: var(--success);
    }
    .danger {
      color: var(--danger);
    }
  `,
})
export class HazinePage {
  private readonly store = inject(POS_STORE);
  private readonly sync = inject(SyncService);
  private readonly auditLog = inject(AuditService);
  private readonly printer = inject(POS_PRINTER);
  private readonly operators = inject(OperatorSessionService);
  protected readonly shifts = inject(ShiftService);
  protected readonly device = inject(DeviceSessionService);

  protected readonly model = new HazinePageModel({
    hasOpenShift: () => this.shifts.hasOpenShift(),
    currentShift: () => this.shifts.currentShift(),
    operator: () => this.operators.operator(),
    dastgah: () => this.device.dastgah(),
    company: () => this.device.company(),
    posDevices: () => this.device.posDevices(),
    allCustomer: () => this.store.allCustomer(),
    allHesabBanki: () => this.store.allHesabBanki(),
    allBank: () => this.store.allBank(),
    allHazine: () => this.store.allHazine(),
    enqueueHazine: (record) => this.sync.enqueueHazine(record),
    audit: (action, entity, clientUuid) => this.auditLog.log(action, entity, clientUuid),
    getMeta: () => this.store.getMeta(),
    printHazineReceipt: (view, options) => this.printer.printHazineReceipt(view, options),
    createLocalCustomer: (request) => this.sync.createLocalCustomer(request),
    uuid: () => uuid7(),
    now: () => new Date(),
  });

  protected readonly form = this.model.form;
  protected readonly noeLabel: Readonly<Record<string, string>> = NOE_LABELS;
  protected readonly defaultLabel = DEFAULT_PARTY_LABEL;
  protected readonly fa = toFa;
  protected readonly rial = formatRial;
  protected readonly time = localTime;
  protected readonly value = valueOf;
  protected readonly id = idOf;
  protected readonly statusLabel = listStatusLabel;
  protected readonly badgeClass = badgeClass;
  protected readonly takeAmount = (typed: string) => this.model.onAmountChange(typed);

  constructor() {
    this.model.load().catch((e) => console.error('[documents] reading the page lists failed', e));
  }

  protected noeText(noe: string): string {
    return Object.hasOwn(NOE_LABELS, noe) ? NOE_LABELS[noe as HazineNoe] : noe;
  }

  /** "چک" is offered only for receipts. */
  protected methods(): HazineNoe[] {
    return this.form().type === 'daryaft' ? ['naghd', 'pos', 'havale', 'chek'] : ['naghd', 'pos', 'havale'];
  }
}
