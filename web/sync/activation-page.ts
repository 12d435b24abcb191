import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { Router } from '@angular/router';

import { ConfirmDialogComponent } from '../ui/confirm-dialog';
import { DesktopDownloadsComponent } from '../updates/desktop-downloads';
import { PosIconComponent } from '../ui/pos-icon';
import { defaultServer, isDesktopShell } from '../host-bridge/host-bridge';
import { POS_STORE, unsettledCardCharges } from '../store';
import { AccessShellComponent } from './access-shell';
import { ActivationFlow } from './activation';
import { DeviceApiService } from './device-api.service';
import { DeviceSessionService } from './device-session.service';
import { SyncService } from './sync.service';

/** The enrolment form: the shop's server address and the device code from the management panel. */
@Component({
  selector: 'app-activation-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [AccessShellComponent, ConfirmDialogComponent, DesktopDownloadsComponent, PosIconComponent],
  template: `
    <app-access-shell [activation]="true">
      <form class="activation" (submit)="$event.preventDefault(); flow.activate()">
        <p class="kicker muted">راهاندازی اولیه</p>
        <h1>صندوق را متصل کنید</h1>
        <p class="lead">آدرس سرور فروشگاه و کد فعالسازی دستگاه را از پنل مدیریت وارد کنید.</p>

        <label class="field">
          <span class="label"><app-pos-icon name="globe" /> آدرس سرور</span>
          <input name="serverUrl" type="text" inputmode="url" dir="ltr" required placeholder="https://pos.example.com"
                 autocomplete="off" autocapitalize="off" spellcheck="false"
                 [value]="flow.serverUrl()" [disabled]="flow.busy()"
                 (input)="flow.typeServerUrl($any($event.target).value)" />
        </label>

        <label class="field">
          <span class="label"><app-pos-icon name="key" /> کد فعالسازی دستگاه</span>
          <input name="code" type="text" dir="ltr" maxlength="14" required placeholder="XXXX-XXXX-XXXX"
                 autocomplete="off" autocapitalize="characters" spellcheck="false" class="code"
                 [value]="flow.code()" [disabled]="flow.busy()"
                 (input)="onCodeInput($event)" (paste)="onCodePaste($event)" />
          <span class="hint muted">۱۲ حرف و عدد؛ خطتیرهها خودکار اضافه میشوند.</span>
        </label>

        @if (flow.error(); as error) {
          <div class="alert" role="alert">{{ error }}</div>
        }

        @if (flow.busy()) {
          <div class="progress" aria-live="polite">
            <div class="bar" role="progressbar" aria-label="دریافت اطلاعات اولیه" aria-valuemin="0" aria-valuemax="100"
                 [attr.aria-valuenow]="flow.progressPercent()">
              <div class="fill" [style.width.%]="flow.progressPercent()"></div>
            </div>
            <p class="progress-label">{{ flow.progressLabel() }}</p>
          </div>
        }

        <button type="submit" class="pos-btn pos-btn--primary submit" [disabled]="flow.busy() || !flow.canSubmit()">
          {{ flow.busy() ? 'در حال اتصال و دریافت اطلاعات…' : 'فعالسازی و ادامه' }}
          <app-pos-icon name="arrow" />
        </button>

        <details class="where">
          <summary>کد فعالسازی را از کجا بگیرم؟</summary>
          <p>در پنل مدیریت، به زیمبرل و بخش دستگاهها بروید. دستگاه را انتخاب و کد فعالسازی آن را دریافت کنید. برای اتصال اولیه، شبکه و آدرس سرور باید در دسترس باشند.</p>
        </details>

        <p class="note muted"><app-pos-icon name="sync" /> پس از اتصال، کالاها و اپراتورها از سرور دریافت میشوند.</p>

        <app-desktop-downloads />
      </form>

      @if (flow.pendingSwitch()) {
        <app-confirm-dialog danger
          title="فعالسازی برای صندوق یا شرکت دیگر"
          [message]="flow.switchMessage()"
          note="با ادامه، همهٔ اطلاعات محلی صندوق قبلی (فروشها، صف ارسال، سبدها و کالاها) پاک میشود و آن رکوردها هرگز ارسال نمیشوند. برای حفظشان «انصراف» بزنید، صندوق قبلی را همگام کنید و بعد دوباره فعالسازی کنید (ممکن است کد تازه لازم باشد)."
          confirmLabel="پاککردن و ادامه"
          cancelLabel="انصراف"
          (confirm)="flow.confirmSwitch()"
          (cancel)="flow.cancelSwitch()" />
      }
    </app-access-shell>
  `,
  styles: `
    .activation { display: grid; gap: 12px; }
    .kicker, .lead, .note, .hint { margin: 0; }
    h1 { margin: 0; font-size: 1.35rem; }
    .field { display: grid; gap: 6px; }
    .label { display: flex; align-items: center; gap: 6px; font-weight: 600; }
    .label app-pos-icon, .note app-pos-icon, .submit app-pos-icon { width: 18px; height: 18px; }
    input { font: inherit; padding: 8px 10px; }
    .code { text-transform: uppercase; letter-spacing: .08em; }
    .hint { font-size: .8rem; }
    .alert { padding: 10px 12px; border-radius: 8px; background: var(--danger-bg); color: var(--danger); }
    .progress { display: grid; gap: 6px; }
    .bar { height: 8px; border-radius: 4px; background: var(--border, #e4e4e7); overflow: hidden; }
    .fill { height: 100%; background: var(--primary, #2563eb); transition: width .2s; }
    .progress-label { margin: 0; font-size: .85rem; }
    .submit { display: flex; align-items: center; justify-content: center; gap: 8px; }
    .note { display: flex; align-items: center; gap: 6px; font-size: .85rem; }
    /* The question opens its answer: a finger's height, as every other control. */
    .where summary { box-sizing: border-box; min-height: var(--touch); padding-block: 10px; cursor: pointer; }
  `,
})
export class ActivationPage {
  private readonly router = inject(Router);
  private readonly sync = inject(SyncService);
  private readonly store = inject(POS_STORE);

  protected readonly flow = new ActivationFlow({
    session: inject(DeviceSessionService),
    api: inject(DeviceApiService),
    sync: { pullAll: (onProgress) => this.sync.pullAll(onProgress), exclusive: (task) => this.sync.exclusive(task) },
    countUnsentOutbox: () => this.store.countUnsentOutbox(),
    unsettledCardCharges: () => unsettledCardCharges(this.store),
    navigate: (path) => this.router.navigateByUrl(path),
    reload: () => location.replace(document.baseURI),
    fallbackServerUrl: isDesktopShell ? defaultServer : location.origin,
  });

  protected onCodeInput(event: Event): void {
    const field = event.target as HTMLInputElement;
    field.value = this.flow.typeCode(field.value);
  }

  /** A paste replaces the whole code rather than inserting at the caret. */
  protected onCodePaste(event: ClipboardEvent): void {
    const text = event.clipboardData?.getData('text') ?? '';
    if (!text) return;
    event.preventDefault();
    const field = event.target as HTMLInputElement;
    field.value = this.flow.typeCode(text);
  }
}

