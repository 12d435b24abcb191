import { ChangeDetectionStrategy, Component, DestroyRef, PendingTasks, computed, effect, inject, untracked } from '@angular/core';

import { OperatorSessionService } from '../access';
import { ConfirmDialogComponent } from '../ui/confirm-dialog';
import { MoneyFieldComponent } from '../ui/money-field';
import { PageHeaderComponent } from '../ui/page-header';
import { POS_PRINTER, formatPrintDateTime, hazineNoeLabel, shiftReportLayout } from '../print';
import { formatRial, SelectOnFocusDirective, toFa } from '../text';
import type { Shift } from '../store';
import { AuditService, DeviceSessionService } from '../sync';
import { denominations } from './denominations';
import { ShiftPageModel } from './shift-page-model';
import { shiftReportView, type ShiftReport } from './shift-report';
import { ShiftService } from './shift.service';
import { UnprintedZReportService } from './unprinted-z-report.service';

const valueOf = (event: Event): string => (event.target as HTMLInputElement).value;

/** The operator's shift at the drawer: opening, cash in and out, the X report and the close with the Z report. */
@Component({
  selector: 'app-shift-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [PageHeaderComponent, ConfirmDialogComponent, MoneyFieldComponent, SelectOnFocusDirective],
  template: `
    <div class="page workspace-page" data-page="shift">
      <app-page-header title="شیفت" section="مدیریت صندوق" icon="wallet"
        description="باز کردن/بستن شیفت، ورود و خروج وجه و گزارش X/Z — مستقل از «صندوق روزانه»."
        help="هیچ فروش، دریافت/پرداخت یا ورود/خروج وجهی بدون شیفت باز ثبت نمیشود. گزارش X هر زمان قابل گرفتن است؛ بستن شیفت با شمارش اسکناس برگشتناپذیر است." />

      @if (model.z.zShift()) {
        <!-- The Z report of a close that printed nothing, line by line as it prints. -->
        <section class="pos-card z-report" aria-labelledby="z-report-title">
          @let z = zLayout();
          <h2 id="z-report-title">{{ z?.title ?? 'گزارش Z (پایان شیفت)' }}</h2>
          @if (model.z.zReportNotice(); as notice) {
            <div class="alert z-report-notice" role="alert">{{ notice }}</div>
          }
          <!-- Above the lines, which run past a short screen. -->
          <div class="actions">
            <button type="button" class="pos-btn close-z" (click)="model.z.closeZReport()">بستن</button>
            <button type="button" class="pos-btn pos-btn--primary print-z" [disabled]="model.z.printingZ()" (click)="model.z.printZReport()">چاپ گزارش Z</button>
          </div>
          @if (z) {
            @if (z.sourceLine) {
              <p class="muted source-line">{{ z.sourceLine }}</p>
            }
            @for (section of z.sections; track $index) {
              <dl class="z-lines">
                @for (line of section; track $index) {
                  <div [class.total]="line.total"><dt>{{ line.label }}</dt><dd [class.amount]="line.amount">{{ line.value }}</dd></div>
                }
              </dl>
            }
          }
        </section>
      }

      @if (model.shift(); as shift) {
        <section class="pos-card shift-open">
          <h2>شیفت باز</h2>
          <div class="grid">
            <div><span>اپراتور</span><strong>{{ operatorName() }}</strong></div>
            <div><span>شروع</span><strong>{{ date(shift.openedAt) }}</strong></div>
            <div><span>موجودی اولیه</span><strong>{{ rial(shift.mojodiAvalie) }}</strong></div>
          </div>
        </section>

        <section class="pos-card cash-movement">
          <h2>ورود/خروج وجه</h2>
          <div class="segmented" role="group">
            <button type="button" class="pos-btn" [class.is-active]="model.movement.jabejaeiNoe() === 'vorood'"
                    [attr.aria-pressed]="model.movement.jabejaeiNoe() === 'vorood'" (click)="model.movement.jabejaeiNoe.set('vorood')"> ورود وجه </button>
            <button type="button" class="pos-btn" [class.is-active]="model.movement.jabejaeiNoe() === 'khorooj'"
                    [attr.aria-pressed]="model.movement.jabejaeiNoe() === 'khorooj'" (click)="model.movement.jabejaeiNoe.set('khorooj')"> خروج وجه </button>
          </div>
          <label appMoneyField class="field" name="jabejaeiAmount" [value]="model.movement.jabejaeiAmount()" [take]="takeMovement"
                 [refusal]="model.movement.jabejaeiAmountError()">
            <span>مبلغ (ریال)</span>
          </label>
          <label class="field">
            <span>علت (الزامی)</span>
            <input class="pos-input" name="jabejaeiElat" autocomplete="off"
                   [value]="model.movement.jabejaeiElat()" (input)="model.movement.jabejaeiElat.set(value($event))" />
          </label>
          @if (model.movement.jabejaeiError(); as error) {
            <div class="alert" role="alert">{{ error }}</div>
          }
          @if (model.movement.jabejaeiNotice(); as notice) {
            <div class="notice" role="status">{{ notice }}</div>
          }
          <button type="button" class="pos-btn pos-btn--primary submit" [disabled]="model.movement.moving()" (click)="model.movement.submitJabejaei()">ثبت</button>
        </section>

        <section class="pos-card x-report">
          <h2>گزارش X (میانی)</h2>
          <button type="button" class="pos-btn load" [disabled]="model.x.reportLoading()" (click)="model.x.loadXReport()">
            {{ model.x.reportLoading() ? 'در حال محاسبه…' : 'نمایش گزارش X' }}
          </button>
          @if (model.x.localReport(); as local) {
            <div class="grid">
              <div><span>تعداد فروش</span><strong>{{ fa(local.tedadForosh) }}</strong></div>
              <div><span>جمع فروش</span><strong>{{ rial(local.jameForosh) }}</strong></div>
              <div><span>تعداد برگشت</span><strong>{{ fa(local.tedadBargasht) }}</strong></div>
              <div><span>جمع برگشت</span><strong>{{ rial(local.jameBargasht) }}</strong></div>
              <div><span>باطلشده</span><strong>{{ fa(local.tedadBatel) }}</strong></div>
              <div><span>موقت تسویهنشده</span><strong>{{ fa(local.tedadMovaghat) }}</strong></div>
              <div><span>نقد فروش</span><strong>{{ rial(local.naghdForosh) }}</strong></div>
              <div><span>مبلغ سیستمی (محلی)</span><strong>{{ rial(local.mablaghSystem) }}</strong></div>
            </div>
            <ul class="methods">
              @for (method of model.x.xMethods(); track $index) {
                <li><span>دریافت/پرداخت {{ noeLabel(method.noe) }}</span><strong>{{ rial(method.daryaft) }} / {{ rial(method.pardakht) }}</strong></li>
              }
            </ul>
            <p class="muted">فقط «نقد» روی مبلغ سیستمی (موجودی مورد انتظار صندوق) اثر دارد.</p>
            @if (model.x.serverReport(); as server) {
              <p class="server-line">
                سرور: مبلغ سیستمی {{ rial(server.mablaghSystem) }}
                @if (differs(server, local)) {
                  <span class="danger">— با محاسبهٔ محلی تفاوت دارد</span>
                }
              </p>
            } @else {
              <p class="server-line">گزارش سرور در دسترس نیست (آفلاین) — فقط محاسبهٔ محلی نشان داده شده.</p>
            }
            <button type="button" class="pos-btn print" [disabled]="model.x.printingX()" (click)="model.x.printXReport()">چاپ گزارش X</button>
          }
          @if (model.x.reportError(); as error) {
            <div class="alert" role="alert">{{ error }}</div>
          }
        </section>

        <section class="pos-card shift-close">
          <h2>بستن شیفت</h2>
          @if (!model.close.closing()) {
            <button type="button" class="pos-btn pos-btn--danger start" (click)="model.close.startClose()">شروع شمارش و بستن شیفت</button>
          } @else {
            <label class="blind">
              <input type="checkbox" [checked]="model.close.shomareshKor()" (change)="model.close.shomareshKor.set(checked($event))" />
              شمارش کور (مبلغ سیستمی تا تأیید نهایی پنهان است)
            </label>
            <div class="count">
              @for (d of denominations; track d) {
                @let countRefused = model.close.denomErrors()[d];
                <label class="count-line">
                  <span>{{ rial(d) }}</span>
                  <input class="pos-input" appSelectOnFocus inputmode="numeric" dir="ltr" autocomplete="off" [attr.data-denomination]="d"
                         [value]="fa(model.close.countOf(d))" (input)="model.close.onDenomChange(d, value($event))" (change)="onDenomChange(d, $event)"
                         [attr.aria-invalid]="countRefused !== undefined" />
                </label>
                @if (countRefused) {
                  <div class="field-error" role="alert" [attr.data-denomination]="d">{{ countRefused }}</div>
                }
              }
              <label appMoneyField class="count-line" name="sayer" [value]="model.close.sayerAmount()" [take]="takeCoins" [refusal]="model.close.sayerError()">
                <span>سکه/سایر (ریال)</span>
              </label>
            </div>
            <div class="grid totals">
              <div><span>مبلغ شمارششده</span><strong>{{ rial(model.close.countedTotal()) }}</strong></div>
              @if (!model.close.shomareshKor()) {
                <div><span>مبلغ سیستمی</span><strong>{{ rial(model.close.liveSystemAmount()) }}</strong></div>
                @let difference = model.close.liveDifference();
                <div class="difference"><span>{{ difference.word }}</span><strong>{{ rial(difference.amount) }}</strong></div>
              }
            </div>
            @if (model.close.closeError(); as error) {
              <div class="alert" role="alert">{{ error }}</div>
            }
            <div class="actions">
              <button type="button" class="pos-btn cancel" (click)="model.close.cancelClose()">انصراف</button>
              <button type="button" class="pos-btn pos-btn--danger confirm" [disabled]="model.close.closeBusy()" (click)="model.close.requestClose()">
                تأیید و بستن شیفت (برگشتناپذیر)
              </button>
            </div>
          }
        </section>
      } @else {
        <section class="pos-card shift-opening">
          <h2>باز کردن شیفت</h2>
          <label appMoneyField class="field" name="mojodiAvalie" [value]="model.float.mojodiAvalie()" [take]="takeFloat" [refusal]="model.float.mojodiError()">
            <span>موجودی اولیهٔ نقد (ریال)</span>
          </label>
          @if (model.float.openError(); as error) {
            <div class="alert" role="alert">{{ error }}</div>
          }
          <button type="button" class="pos-btn pos-btn--primary open" [disabled]="model.float.opening()" (click)="model.float.openShift()"> باز کردن شیفت </button>
        </section>
      }

      @if (model.close.confirmClose()) {
        <app-confirm-dialog title="بستن شیفت" danger
          message="پس از بستن، شیفت قفل میشود و شمارش قابل تغییر نیست. ادامه میدهید؟"
          confirmLabel="بله، شیفت را ببند"
          (confirm)="model.close.doClose()" (cancel)="model.close.dismissConfirm()" />
      }
    </div>
  `,
  styles: `
    .page { display: grid; gap: 12px; max-width: 560px; margin: 0 auto; }
    .pos-card { display: grid; gap: 10px; }
    h2 { margin: 0; }
    /* The whole row ticks the box: a finger's height, the box itself large enough to see. */
    .blind { display: flex; align-items: center; gap: 10px; min-height: var(--touch); cursor: pointer; }
    .blind input { flex: none; width: 24px; height: 24px; margin: 0; }
    .grid span, .methods span, .field > span { font-size: .8rem; color: var(--muted); }
    /* Figures side by side while they fit; a tile is never narrower than its figure, which never breaks, so a long one takes a row of its own. */
    .grid { display: flex; flex-wrap: wrap; gap: 8px; }
    .grid > div { display: grid; gap: 2px; flex: 1 1 150px; }
    .grid strong { white-space: nowrap; }
    .field, .count-line { display: grid; gap: 4px; }
    /* One denomination a row, its label beside its own field. */
    .count { display: grid; gap: 8px; }
    .count-line { grid-template-columns: minmax(0, 1fr) minmax(0, 12rem); align-items: center; }
    .amount, .count input { direction: ltr; text-align: left; }
    .segmented { display: flex; gap: 6px; }
    .segmented .is-active { background: var(--accent, #2563eb); color: #fff; }
    .methods { list-style: none; margin: 0; padding: 0; display: grid; gap: 4px; }
    .methods li { display: flex; justify-content: space-between; gap: 8px; }
    .server-line { margin: 0; }
    .danger { color: var(--danger); }
    .alert, .field-error { color: var(--danger); }
    .notice { color: var(--success); }
    .actions { display: flex; gap: 8px; justify-content: flex-end; }
    .source-line { margin: 0; }
    .z-lines { margin: 0; padding-top: 8px; border-top: 1px dashed var(--border); display: grid; gap: 4px; }
    .z-lines > div { display: flex; justify-content: space-between; gap: 8px; }
    .z-lines dt { color: var(--muted); }
    .z-lines dd { margin: 0; overflow-wrap: anywhere; }
    .z-lines dd.amount { white-space: nowrap; }
    .z-lines .total { font-weight: bold; }
    button.load, button.print, button.start, button.open, button.submit { justify-self: start; }
  `,
})
export class ShiftPage {
  private readonly shifts = inject(ShiftService);
  private readonly auditLog = inject(AuditService);
  private readonly printer = inject(POS_PRINTER);
  private readonly device = inject(DeviceSessionService);
  private readonly operators = inject(OperatorSessionService);

  protected readonly denominations = denominations;
  protected readonly fa = toFa;
  protected readonly rial = formatRial;
  protected readonly date = formatPrintDateTime;
  // The figure fields follow every keystroke as well as the commit: an engine that does not move the
  // focus to a clicked button (WebKit) fires no change event before that button's click, and the
  // amount last typed would be left out of the float, the count or the movement.
  protected readonly value = valueOf;

  protected readonly model = new ShiftPageModel({
    currentShift: this.shifts.currentShift,
    openShift: (float) => this.shifts.openShift(float),
    closeShift: (shift, counts, counted, blind) => this.shifts.closeShift(shift, counts, counted, blind),
    cashMovement: (noe, amount, reason) => this.shifts.cashMovement(noe, amount, reason),
    computeLocalReport: (shift) => this.shifts.computeLocalReport(shift),
    fetchServerReport: (shift) => this.shifts.fetchServerReport(shift),
    audit: (action, entity, uuid, after) => this.auditLog.log(action, entity, uuid, null, after),
    toReportView: (shift, local, server, noe) => this.toReportView(shift, local, server, noe),
    printShiftReport: (view, options) => this.printer.printShiftReport(view, options),
    unprintedZ: inject(UnprintedZReportService),
  });

  protected readonly takeFloat = (typed: string) => this.model.float.onMojodiChange(typed);
  protected readonly takeMovement = (typed: string) => this.model.movement.onJabejaeiAmountChange(typed);
  protected readonly takeCoins = (typed: string) => this.model.close.onSayerChange(typed);

  /** The lines of the Z report shown after a close that printed nothing, as the printed page has them. */
  protected readonly zLayout = computed(() => {
    const view = this.model.z.zReport();
    return view ? shiftReportLayout(view) : null;
  });

  constructor() {
    inject(DestroyRef).onDestroy(() => this.model.dispose());
    // A kept report read back from the store after a restart has no lines until they are computed.
    const pending = inject(PendingTasks);
    effect(() => {
      if (this.model.z.zShift() && !this.model.z.zReport()) untracked(() => pending.run(() => this.model.z.showZFigures()));
    });
  }

  protected operatorName(): string {
    return this.operators.operator()?.name ?? '';
  }

  toReportView(shift: Shift, local: ShiftReport, server: ShiftReport | null, noe: 'x' | 'z') {
    return shiftReportView(shift, local, server, noe, {
      companyName: this.device.company()?.name ?? '',
      dastgahName: this.device.dastgah()?.name ?? '',
      karbarName: this.operatorName(),
    });
  }

  protected noeLabel(noe: string): string {
    return hazineNoeLabel(noe);
  }

  /** The server's expected cash as text against the local one. */
  protected differs(server: ShiftReport, local: ShiftReport): boolean {
    return String(server.mablaghSystem) !== local.mablaghSystem;
  }

  protected checked(event: Event): boolean {
    return (event.target as HTMLInputElement).checked;
  }

  /** The field shows the count as read, even when that equals what it showed before ("007" → ۷). */
  protected onDenomChange(denomination: number, event: Event): void {
    const count = this.model.close.onDenomChange(denomination, valueOf(event));
    if (count !== null) (event.target as HTMLInputElement).value = toFa(count);
  }
}
