import { ChangeDetectionStrategy, Component, DestroyRef, ElementRef, computed, effect, inject, signal, untracked, viewChild } from '@angular/core';
import { Router, RouterLink, RouterLinkActive, RouterOutlet } from '@angular/router';

import { toFa } from '../../text';
import { HeldOrdersService } from '../../sale/held-orders.service';
import { AuditService, DeviceSessionService, SyncService } from '../../sync';
import {
  DesktopUpdateBannerComponent,
  ManagerApprovalDialogComponent,
  ManagerApprovalService,
  OperatorSessionService,
  ShiftService,
  allowedSections,
} from '../neighbours';
import { ThemeToggleComponent } from '../../ui/theme/theme-toggle';
import { ConfirmDialogComponent } from '../../ui/confirm-dialog';
import { ModalFocusDirective } from '../../ui/modal-focus';
import { OverlayBackStack } from '../../ui/overlay-back-stack';
import { PosIconComponent } from '../../ui/pos-icon';
import { PRIMARY_NAV, SHELL_NAV, roleLabel, visible, type NavItem } from './shell-nav';
import { isSyncStale, lastSyncLabel } from './sync-age';

/** How often the age of the last sync is written again. */
export const SHELL_TICK_MS = 30_000;

const LOGOUT_NOTE = 'شیفت شما باز میماند؛ اگر کارتان تمام شده، پیش از خروج آن را از بخش «شیفت» ببندید.';

/** The frame of the signed-in area: navigation, sync state, device and operator, lock and sign-out. */
@Component({
  selector: 'app-shell',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [
    RouterOutlet,
    RouterLink,
    RouterLinkActive,
    ThemeToggleComponent,
    DesktopUpdateBannerComponent,
    PosIconComponent,
    ConfirmDialogComponent,
    ManagerApprovalDialogComponent,
    ModalFocusDirective,
  ],
  templateUrl: './shell.html',
  styleUrl: './shell.css',
})
export class ShellComponent {
  protected readonly session = inject(DeviceSessionService);
  protected readonly operatorSession = inject(OperatorSessionService);
  protected readonly sync = inject(SyncService);
  protected readonly held = inject(HeldOrdersService);
  private readonly managerApproval = inject(ManagerApprovalService);
  private readonly audit = inject(AuditService);
  private readonly router = inject(Router);
  private readonly shift = inject(ShiftService);
  private readonly backStack = inject(OverlayBackStack);

  readonly tick = signal(0);
  /** The «بخشها» menu is open: an overlay over the page, closed by Back, Escape or a click outside it. */
  protected readonly menuOpen = signal(false);
  private readonly more = viewChild.required<ElementRef<HTMLDetailsElement>>('more');
  protected readonly closeMore = (): void => {
    this.more().nativeElement.open = false;
    this.menuOpen.set(false);
  };
  readonly allowed = computed(() => allowedSections(this.operatorSession.operator(), this.session.dastgah()));
  readonly canSell = computed(() => this.allowed().includes('forosh'));
  readonly nav = computed(() => this.visible(SHELL_NAV));
  readonly primaryNav = computed(() => this.visible(PRIMARY_NAV));
  readonly operatorRoleLabel = computed(() => roleLabel(this.operatorSession.operator()?.naghsh));
  readonly logoutNote = computed(() => (this.shift.currentShift() ? LOGOUT_NOTE : null));
  readonly lastSyncLabel = computed(() => {
    this.tick();
    return lastSyncLabel(this.sync.lastSyncAt(), Date.now());
  });
  readonly syncStale = computed(() => {
    this.tick();
    return isSyncStale(this.sync.oldestPendingAt(), Date.now());
  });
  readonly statusTitle = computed(() =>
    this.syncStale()
      ? `ارسال از ${this.lastSyncLabel()} در صف مانده — همگامسازی را بررسی کنید`
      : `آخرین همگامسازی موفق: ${this.lastSyncLabel()}`,
  );
  readonly confirmLogout = signal(false);
  private loggingOut = false;

  protected readonly toFa = toFa;

  constructor() {
    const timer = setInterval(() => this.tick.update((n) => n + 1), SHELL_TICK_MS);
    inject(DestroyRef).onDestroy(() => clearInterval(timer));
    // Whatever locks the register (idle, lock, sign-out) leaves the signed-in area.
    effect(() => {
      if (this.operatorSession.locked()) untracked(() => void this.toLogin());
    });
  }

  visible(list: readonly NavItem[]): NavItem[] {
    return visible(list, this.allowed());
  }

  /** No drawer is driven: an approved opening is only recorded. */
  async openDrawer(): Promise<void> {
    const approver = await this.managerApproval.requireApproval('باز کردن کشو');
    if (!approver) return;
    await this.audit.log('open_drawer', 'device', null, null, null, approver.id);
  }

  lock(): void {
    this.operatorSession.lock();
    void this.toLogin();
  }

  async logout(): Promise<void> {
    if (this.loggingOut) return;
    this.loggingOut = true;
    this.confirmLogout.set(false);
    const id = this.operatorSession.operator()?.id ?? null;
    try {
      await this.audit.log('logout', 'karbar', id, { karbarId: id }, null);
    } catch (err) {
      console.error('[shell] logout audit failed', err);
    }
    try {
      await this.operatorSession.logout();
    } finally {
      this.loggingOut = false;
    }
    await this.toLogin();
  }

  /**
   * To the lock screen, closing every question first: the receipt question, which goes along when
   * the register moves on with the work, must not stay over the lock screen, where its Enter would
   * print for whoever comes next.
   */
  private toLogin(): Promise<boolean> {
    this.backStack.closeAll();
    return this.router.navigate(['/login']);
  }

  closeMenu(event: Event): void {
    (event.currentTarget as Element | null)?.closest('details')?.removeAttribute('open');
  }

  protected openConfirm(): void {
    this.confirmLogout.set(true);
  }
}
