import { ChangeDetectionStrategy, Component, inject } from '@angular/core';

import { OperatorSessionService } from '../access';
import { PageHeaderComponent } from '../ui/page-header';
import { badgeClass, listStatusLabel } from '../history/sale-text';
import { POS_PRINTER } from '../print';
import { toFa } from '../text';
import { POS_STORE, uuid7, type HavaleLine } from '../store';
import { AuditService, DeviceSessionService, SyncService } from '../sync';
import { scaledText } from './ghabz-form';
import { GhabzPageModel } from './ghabz-page-model';

const valueOf = (event: Event): string => (event.target as HTMLInputElement).value;

/** Goods released from the warehouse against an open draft, and every slip of the device. */
@Component({
  selector: 'app-ghabz-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [PageHeaderComponent],
  template: `
    <div class="page workspace-page" data-page="ghabz">
      <div class="column">
        <app-page-header title="قبض خروج" section="انبار" icon="box"
          description="کالاهای خارجشده از انبار را روی حوالهٔ باز ثبت کنید."
          help="حوالهٔ باز را انتخاب کنید، تعداد تحویلشدهٔ هر ردیف را (حداکثر مانده) وارد کنید و ثبت بزنید. قبض ثبتشده قابل ویرایش نیست؛ اصلاح از پنل انجام میشود." />

        @if (model.chosen(); as draft) {
          <section class="pos-card slip-form">
            <div class="row">
              <h2 class="grow">حواله {{ fa(draft.shomare) }} <span class="muted">{{ draft.customerName }}</span></h2>
              <button type="button" class="pos-btn pos-btn--ghost" (click)="model.close()">بازگشت</button>
            </div>
            @for (line of draft.kalaList; track line.anbarHavaleKalaId) {
              <div class="row line">
                <span class="grow name">{{ line.name }}</span>
                <span class="muted remaining">مانده {{ fa(remainingText(line)) }}</span>
                <input class="pos-input ltr qty" inputmode="decimal" dir="ltr" autocomplete="off" [attr.aria-label]="'تعداد ' + line.name"
                       [disabled]="spent(line)" [value]="typedOf(line)" (input)="onQuantity(line, $event)" />
              </div>
            }
            <label class="field">
              <span>تحویلگیرنده</span>
              <input class="pos-input" name="tahvilGirandeName" autocomplete="off" [value]="model.receiver()" (input)="model.receiver.set(value($event))" />
            </label>
            <label class="field">
              <span>توضیحات</span>
              <input class="pos-input" name="tozihat" autocomplete="off" [value]="model.note()" (input)="model.note.set(value($event))" />
            </label>
            @if (model.error(); as error) {
              <div class="alert error" role="alert">{{ error }}</div>
            }
            <button type="button" class="pos-btn pos-btn--primary submit" (click)="model.save()">ثبت قبض</button>
          </section>
        } @else {
          <section class="pos-card drafts">
            <input class="pos-input" type="search" autocomplete="off" placeholder="جستجوی شماره حواله یا مشتری…" aria-label="جستجوی حواله"
                   [value]="model.search()" (input)="model.search.set(value($event))" />
            <div class="list">
              @for (draft of model.listed(); track draft.id) {
                <button type="button" class="pos-btn draft" (click)="model.open(draft)">
                  <strong>حواله {{ fa(draft.shomare) }}</strong>
                  <span class="muted">{{ draft.customerName }}، {{ fa(draft.kalaList.length) }} ردیف</span>
                </button>
              } @empty {
                <p class="empty">حوالهٔ بازی نیست</p>
              }
            </div>
          </section>
        }

        <section class="pos-card slips">
          <h2>قبضهای ثبتشده</h2>
          @if (!model.chosen() && model.error(); as error) {
            <div class="alert error" role="alert">{{ error }}</div>
          }
          <div class="list">
            @for (slip of model.slips(); track slip.clientUuid) {
              <div class="slip">
                <div class="row">
                  <strong class="ltr number">{{ slip.shomareDastgah }}</strong>
                  <span class="pos-badge" [class]="badgeClass(slip.syncStatus)">{{ statusLabel(slip.syncStatus) }}</span>
                  <span class="grow muted detail">{{ slip.tahvilGirandeName }}، {{ fa(slip.kalaList.length) }} ردیف</span>
                  <button type="button" class="pos-btn pos-btn--ghost" (click)="model.print(slip)">چاپ</button>
                  @if (slip.syncStatus === 'error') {
                    <button type="button" class="pos-btn pos-btn--danger" (click)="model.remove(slip)">حذف از صف ارسال</button>
                  }
                </div>
                @if (slip.syncStatus === 'error' && slip.serverMessage) {
                  <div class="alert server-message" role="alert">{{ slip.serverMessage }}</div>
                }
              </div>
            } @empty {
              <p class="empty">هنوز قبضی ثبت نشده است</p>
            }
          </div>
        </section>
      </div>
    </div>
  `,
  styleUrl: './document-page.css',
  styles: `
    .column {
      max-width: 640px;
    }
    .draft {
      display: flex;
      flex-direction: column;
      align-items: flex-start;
      gap: 2px;
      text-align: start;
    }
    .line .qty {
      width: 110px;
    }
    .slip {
      display: grid;
      gap: 6px;
    }
  `,
})
export class GhabzPage {
  private readonly store = inject(POS_STORE);
  private readonly sync = inject(SyncService);
  private readonly auditLog = inject(AuditService);
  private readonly printer = inject(POS_PRINTER);
  private readonly operators = inject(OperatorSessionService);
  private readonly device = inject(DeviceSessionService);

  protected readonly model = new GhabzPageModel({
    allHavaleBaz: () => this.store.allHavaleBaz(),
    allGhabz: () => this.store.allGhabz(),
    dastgah: () => this.device.dastgah(),
    company: () => this.device.company(),
    operator: () => this.operators.operator(),
    createGhabz: (slip, code) => this.sync.createGhabz(slip, code),
    findOutboxRow: (clientUuid) => this.store.findUnsentOutboxByClientUuid(clientUuid, 'ghabz'),
    deleteOutboxItem: (id) => this.sync.deleteOutboxItem(id),
    audit: (action, entity, clientUuid) => this.auditLog.log(action, entity, clientUuid),
    printExitSlip: (view) => this.printer.printExitSlip(view),
    uuid: () => uuid7(),
    now: () => new Date(),
  });

  protected readonly fa = toFa;
  protected readonly value = valueOf;
  protected readonly statusLabel = listStatusLabel;
  protected readonly badgeClass = badgeClass;

  constructor() {
    this.model.load().catch((e) => console.error('[documents] reading the drafts and slips failed', e));
  }

  protected remainingText(line: HavaleLine): string {
    return scaledText(this.model.remaining(line));
  }

  protected typedOf(line: HavaleLine): string {
    return this.model.typed()[String(line.anbarHavaleKalaId)] ?? '';
  }

  protected spent(line: HavaleLine): boolean {
    return this.model.remaining(line) === 0n;
  }

  /** The field shows at once what it keeps, even when that equals what it held before. */
  protected onQuantity(line: HavaleLine, event: Event): void {
    (event.target as HTMLInputElement).value = this.model.setQuantity(line, valueOf(event));
  }
}
