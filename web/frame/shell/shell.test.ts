import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Router, provideRouter } from '@angular/router';

import { HeldOrdersService } from '../../sale/held-orders.service';
import type { Dastgah, Karbar, Shift } from '../../store';
import { AuditService, DeviceSessionService, SyncService } from '../../sync';
import { ManagerApprovalService, OperatorSessionService, ShiftService } from '../neighbours';
import { OVERLAY_HISTORY_HOST, OverlayBackStack } from '../../ui/overlay-back-stack';
import { ShellComponent } from './shell';
import { formatSyncAge, isSyncStale, lastSyncLabel } from './sync-age';

function setup(opts: { naghsh?: string | null; bakhshha?: string[]; held?: number } = {}) {
  const operator = signal<Karbar | null>(
    opts.naghsh === undefined ? null : ({ id: 'k7', name: 'سارا', naghsh: opts.naghsh } as unknown as Karbar),
  );
  const locked = signal(false);
  const sync = {
    online: signal(true),
    lastSyncAt: signal<string | null>(null),
    pendingCount: signal(0),
    errorCount: signal(0),
    oldestPendingAt: signal<string | null>(null),
  };
  const audit = { log: vi.fn(async () => {}) };
  const operatorSession = {
    operator,
    locked,
    lock: () => locked.set(true),
    logout: vi.fn(async () => {
      operator.set(null);
      locked.set(true);
    }),
  };
  const approval = {
    // The shell's approval dialog watches pending; none opens while the broker is faked.
    pending: signal(null),
    requireApproval: vi.fn(async (): Promise<{ id: string } | null> => ({ id: 'm1' })),
  };
  TestBed.configureTestingModule({
    providers: [
      provideRouter([{ path: '**', children: [] }]),
      {
        provide: DeviceSessionService,
        useValue: {
          dastgah: signal(opts.bakhshha ? ({ name: 'صندوق ۱', bakhshha: opts.bakhshha } as unknown as Dastgah) : null),
          deactivated: signal(false),
        },
      },
      { provide: OperatorSessionService, useValue: operatorSession },
      { provide: SyncService, useValue: sync },
      { provide: HeldOrdersService, useValue: { count: signal(opts.held ?? 0) } },
      { provide: AuditService, useValue: audit },
      { provide: ManagerApprovalService, useValue: approval },
      { provide: ShiftService, useValue: { currentShift: signal<Shift | null>(null) } },
      { provide: OVERLAY_HISTORY_HOST, useValue: null },
    ],
  });
  const fixture = TestBed.createComponent(ShellComponent);
  fixture.detectChanges();
  const el = fixture.nativeElement as HTMLElement;
  const texts = (sel: string) => {
    fixture.detectChanges();
    return [...el.querySelectorAll(sel)].map((e) => e.textContent!.trim());
  };
  return { fixture, el, texts, sync, audit, operatorSession, approval, shell: fixture.componentInstance, router: TestBed.inject(Router) };
}

describe('ShellComponent', () => {
  it('shows a warehouse keeper only the exit slips and the entries without sections, and no held link', () => {
    const { texts } = setup({ naghsh: 'anbardar', held: 3 });
    expect(texts('.top-links a')).toEqual(['قبض خروج', 'کالاها', 'مشتریان', 'گزارشها']);
    expect(texts('.shell__nav-item .label')).toEqual(['قبض خروج', 'کالاها', 'طرفحسابها', 'روز', 'همگامسازی', 'تنظیمات', 'راهنما']);
    expect(texts('.shell__held')).toEqual([]);
    expect(texts('.shell__role')).toEqual(['انباردار']);
  });

  it('follows the sections the device enables', () => {
    const { texts } = setup({ naghsh: 'modir', bakhshha: ['forosh'] });
    const menu = texts('.shell__menu a');
    expect(menu).toContain('شیفت');
    for (const hidden of ['سفارش', 'دریافت/پرداخت', 'قبض خروج']) expect(menu).not.toContain(hidden);
  });

  it('shows a marketer everything but the exit slips, and the held carts', () => {
    const { texts } = setup({ naghsh: 'bazaryab', held: 2 });
    expect(texts('.top-links a')).toEqual(['فروش', 'سفارش', 'کالاها', 'مشتریان', 'گزارشها']);
    expect(texts('.shell__menu a')).not.toContain('قبض خروج');
    expect(texts('.shell__held')).toEqual(['⏸ ۲']);
  });

  it.each([
    ['custodian', 'custodian'],
    [null, 'صندوقدار'],
  ])('shows the role %s as %s', (naghsh, label) => {
    const { texts } = setup({ naghsh: naghsh as string | null });
    // A missing role is a cashier's for the sections; the role line comes from the record's role.
    expect(texts('.shell__role')).toEqual(naghsh ? [label] : []);
  });

  it('shows the outbox counts, the error part only above 0', () => {
    const { texts, sync } = setup({ naghsh: 'modir' });
    expect(texts('.shell__pending')).toEqual(['🔄 ۰']);
    sync.pendingCount.set(12);
    sync.errorCount.set(3);
    expect(texts('.shell__pending .err')).toEqual(['⚠ ۳']);
    expect(texts('.shell__pending span')[0]).toBe('🔄 ۱۲');
  });

  it('marks offline and stale, stale with its own tooltip', () => {
    const { el, fixture, sync } = setup({ naghsh: 'modir' });
    sync.online.set(false);
    sync.oldestPendingAt.set(new Date(Date.now() - 600_500).toISOString());
    fixture.detectChanges();
    const status = el.querySelector('.shell__status')!;
    expect(status.classList).toContain('is-offline');
    expect(status.classList).toContain('is-stale');
    expect(status.textContent).toContain('آفلاین');
    expect(status.getAttribute('title')).toBe('ارسال از هنوز همگام نشده در صف مانده — همگامسازی را بررسی کنید');
  });

  it('writes one audit entry and signs out once when the sign-out is confirmed twice', async () => {
    const { shell, audit, operatorSession, router } = setup({ naghsh: 'modir' });
    const navigate = vi.spyOn(router, 'navigate');
    await Promise.all([shell.logout(), shell.logout()]);
    expect(audit.log).toHaveBeenCalledTimes(1);
    expect(audit.log).toHaveBeenCalledWith('logout', 'karbar', 'k7', { karbarId: 'k7' }, null);
    expect(operatorSession.logout).toHaveBeenCalledTimes(1);
    expect(navigate).toHaveBeenCalledWith(['/login']);
  });

  it('signs out even when the audit entry cannot be written', async () => {
    const { shell, audit, operatorSession } = setup({ naghsh: 'modir' });
    audit.log.mockRejectedValueOnce(new Error('disk'));
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    await shell.logout();
    expect(error).toHaveBeenCalledWith('[shell] logout audit failed', expect.any(Error));
    expect(operatorSession.logout).toHaveBeenCalled();
  });

  it('records an approved drawer opening and nothing when refused', async () => {
    const { shell, audit, approval } = setup({ naghsh: 'modir' });
    await shell.openDrawer();
    expect(approval.requireApproval).toHaveBeenCalledWith('باز کردن کشو');
    expect(audit.log).toHaveBeenCalledWith('open_drawer', 'device', null, null, null, 'm1');
    approval.requireApproval.mockResolvedValueOnce(null);
    await shell.openDrawer();
    expect(audit.log).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['locks by itself', (t: ReturnType<typeof setup>) => t.operatorSession.locked.set(true)],
    ['is locked', (t: ReturnType<typeof setup>) => t.shell.lock()],
    ['is signed out', (t: ReturnType<typeof setup>) => void t.shell.logout()],
  ])('leaves for "/login" when the register %s, closing every question first, the receipt question too', async (_, act) => {
    const t = setup({ naghsh: 'modir' });
    const navigate = vi.spyOn(t.router, 'navigate');
    const stack = TestBed.inject(OverlayBackStack);
    const closed: string[] = [];
    stack.register(() => void closed.push('question'));
    stack.register(() => void closed.push('receipt'), { followsPage: () => true });
    act(t);
    t.fixture.detectChanges();
    TestBed.tick();
    await vi.waitFor(() => expect(navigate).toHaveBeenCalledWith(['/login']));
    expect(closed).toEqual(['receipt', 'question']);
  });
});

describe('sync age', () => {
  const now = Date.parse('2026-03-01T12:00:00.000Z');
  const ago = (ms: number) => new Date(now - ms).toISOString();
  it.each([
    [59_000, 'اکنون'],
    [-60_000, 'اکنون'],
    [60_000, '۱ دقیقه پیش'],
    [60 * 60_000, '۱ ساعت پیش'],
    [(23 * 60 + 59) * 60_000, '۲۳ ساعت پیش'],
    [48 * 3_600_000, '۲ روز پیش'],
  ])('%i ms ago reads %s', (ms, text) => {
    expect(formatSyncAge(ago(ms), now)).toBe(text);
  });

  it('reads "never" without a sync and is stale only past ten minutes', () => {
    expect(lastSyncLabel(null, now)).toBe('هنوز همگام نشده');
    expect(isSyncStale(ago(600_000), now)).toBe(false);
    expect(isSyncStale(ago(600_001), now)).toBe(true);
    expect(isSyncStale(null, now)).toBe(false);
  });
});
