import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  Injector,
  afterNextRender,
  effect,
  inject,
  untracked,
  viewChild,
} from '@angular/core';
import { Router } from '@angular/router';

import { ModalFocusDirective } from '../../ui/modal-focus';
import { PosIconComponent } from '../../ui/pos-icon';
import { toFa } from '../../text';
import { POS_STORE } from '../../store';
import { AuditService, DeviceSessionService, SyncService } from '../../sync';
import { AccessShellComponent } from '../../sync/access-shell';
import { ManagerApprovalDialogComponent } from '../manager-approval-dialog';
import { ManagerApprovalService } from '../manager-approval.service';
import { OperatorSessionService } from '../operator-session.service';
import { PIN_MAX_LENGTH } from '../pin-input';
import { PinLockout } from '../pin-lockout';
import { OperatorLoginModel, lockNotice } from './operator-login';
import { WarmupService } from './warmup.service';

/** Keypad rows, laid out left to right. */
const KEYPAD_ROWS = [['1', '2', '3'], ['4', '5', '6'], ['7', '8', '9']] as const;

/** Where every piece of work at the register begins: choose an operator and type the PIN, or unlock. */
@Component({
  selector: 'app-operator-login-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [AccessShellComponent, PosIconComponent, ManagerApprovalDialogComponent, ModalFocusDirective],
  templateUrl: './operator-login-page.html',
  styleUrl: './operator-login-page.css',
})
export class OperatorLoginPage {
  private readonly router = inject(Router);
  private readonly store = inject(POS_STORE);
  private readonly operatorSession = inject(OperatorSessionService);
  private readonly approval = inject(ManagerApprovalService);
  private readonly audit = inject(AuditService);
  private readonly warmup = inject(WarmupService);
  protected readonly sync = inject(SyncService);
  private readonly device = inject(DeviceSessionService);

  protected readonly model = new OperatorLoginModel({
    session: this.operatorSession,
    lockout: inject(PinLockout),
    store: this.store,
    sync: { pullAll: () => this.sync.pullAll(), exclusive: (task) => this.sync.exclusive(task) },
    device: this.device,
    audit: this.audit,
    requireApproval: (reason) => this.approval.requireApproval(reason),
    warmUp: (options) => this.warmup.warmUp(options),
    navigate: (path) => this.router.navigateByUrl(path),
    reload: () => location.replace(document.baseURI),
  });
  protected readonly cancelLeave = (): void => this.model.cancelLeave();

  protected readonly ready = this.warmup.ready;
  protected readonly keypadRows = KEYPAD_ROWS;
  protected readonly pinMaxLength = PIN_MAX_LENGTH;
  protected readonly fa = toFa;
  protected readonly lockNotice = lockNotice;
  private readonly injector = inject(Injector);
  private readonly pinField = viewChild<ElementRef<HTMLInputElement>>('pinField');

  constructor() {
    void this.model.open();
    // Operators brought by any later pull appear in the list.
    let seen = this.sync.lastSyncAt();
    effect(() => {
      const lastSyncAt = this.sync.lastSyncAt();
      if (lastSyncAt === seen) return;
      seen = lastSyncAt;
      untracked(() => void this.model.loadOperators());
    });
    // The PIN field takes the keys as soon as it is asked for, and again once a check gives it back.
    effect(() => {
      if (!this.model.pinOperator() || this.model.inputDisabled()) return;
      afterNextRender(() => this.pinField()?.nativeElement.focus(), { injector: this.injector });
    });
    inject(DestroyRef).onDestroy(() => this.model.close());
  }

  protected initial(name: string | null | undefined): string {
    return [...(name ?? '').trim()][0] ?? '؟';
  }

  protected onPinInput(event: Event): void {
    const field = event.target as HTMLInputElement;
    // Written back always: the binding alone keeps a dropped character when the value is unchanged.
    field.value = this.model.onPinInput(field.value);
  }

  protected onPinEnter(event: Event): void {
    event.preventDefault();
    void this.model.submit();
  }
}
