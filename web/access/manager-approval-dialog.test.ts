import { pbkdf2Sync } from 'node:crypto';

import { Component, signal } from '@angular/core';
import { TestBed, type ComponentFixture } from '@angular/core/testing';

import { ConfirmDialogComponent } from '../ui/confirm-dialog';
import { POS_STORE, type Karbar } from '../store';
import { useTestStore } from '../store/testing/fixtures';
import { ManagerApprovalDialogComponent } from './manager-approval-dialog';
import { ManagerApprovalService } from './manager-approval.service';
import { OperatorSessionService } from './operator-session.service';
import { MONOTONIC_CLOCK } from './monotonic-clock';
import { PIN_LOCKOUT_STORAGE, PinLockout } from './pin-lockout';
import { lockoutOver, memoryStorage } from './testing/lockout';

function operator(id: string, name: string, naghsh: Karbar['naghsh'], pin: string, faal = true): Karbar {
  const salt = `salt-${id}`;
  const key = pbkdf2Sync(pin, salt, 50, 32, 'sha256').toString('hex');
  return { id, name, naghsh, faal, pinSalt: salt, pinHash: `pbkdf2-sha256$50$${key}`, saghfTakhfifDarsad: 0 };
}

const OPERATORS = [
  operator('1', 'کاوه', 'sandoghdar', '1111'),
  operator('2', 'مینا', 'malek', '6666'),
  operator('3', 'رضا', 'modir', '5555'),
  operator('4', 'نادر', 'modir', '4444', false),
  { ...operator('5', 'قدیمی', 'modir', '8888'), pinHash: 'sha1:abcd' },
];

@Component({
  imports: [ManagerApprovalDialogComponent, ConfirmDialogComponent],
  template: `
    @if (asking()) {
      <app-confirm-dialog message="ابطال شود؟" (confirm)="confirmed = confirmed + 1" (cancel)="cancelled = cancelled + 1" />
    }
    <app-manager-approval-dialog />
  `,
})
class Page {
  readonly asking = signal(false);
  confirmed = 0;
  cancelled = 0;
}

describe('ManagerApprovalDialogComponent', () => {
  const store = useTestStore();
  let fixture: ComponentFixture<Page>;
  let el: HTMLElement;
  let approval: ManagerApprovalService;
  let storage: ReturnType<typeof memoryStorage>;

  beforeEach(async () => {
    await store().putKarbar(OPERATORS);
    storage = memoryStorage();
    TestBed.configureTestingModule({
      providers: [
        { provide: POS_STORE, useValue: store() },
        { provide: PIN_LOCKOUT_STORAGE, useValue: storage },
        // The tests move time by setting the fake date alone, and the steady clock goes with it, as
        // it does while nobody sets the date.
        { provide: MONOTONIC_CLOCK, useValue: () => Date.now() },
      ],
    });
    await TestBed.inject(OperatorSessionService).login(OPERATORS[2]);
    approval = TestBed.inject(ManagerApprovalService);
    fixture = TestBed.createComponent(Page);
    el = fixture.nativeElement;
    await fixture.whenStable();
  });

  afterEach(() => vi.useRealTimers());

  const text = (selector: string) => el.querySelector(selector)?.textContent?.trim() ?? null;
  const buttons = (selector: string) => [...el.querySelectorAll<HTMLButtonElement>(selector)];
  const field = () => el.querySelector<HTMLInputElement>('input.pin')!;
  const stable = () => fixture.whenStable();

  // The answer comes back wrapped: an async function returning a promise would wait for it.
  async function ask(reason = 'ابطال فاکتور'): Promise<{ answer: Promise<Karbar | null> }> {
    const answer = approval.requireApproval(reason);
    await vi.waitFor(async () => {
      await stable();
      expect(el.querySelector('.approver-choice, .none')).not.toBeNull();
    });
    return { answer };
  }

  async function choose(name: string): Promise<void> {
    buttons('.approver-choice').find((b) => b.textContent!.startsWith(name))!.click();
    await stable();
  }

  async function type(value: string): Promise<void> {
    field().value = value;
    field().dispatchEvent(new Event('input'));
    await stable();
  }

  async function confirmPin(pin: string): Promise<string | null> {
    await type(pin);
    field().dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    await vi.waitFor(async () => {
      await stable();
      expect(el.querySelector('.error') ?? (approval.pending() ? null : 'closed')).not.toBeNull();
    });
    return text('.error');
  }

  const key = (target: EventTarget, name: string) =>
    target.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true }));

  it('renders nothing while no approval is pending', () => {
    expect(el.querySelector('app-manager-approval-dialog')!.innerHTML.replace(/<!--.*?-->/g, '')).toBe('');
  });

  it('lists the active managers and owners in id order, marking the signed-in operator', async () => {
    const { answer } = await ask();
    expect(text('h2')).toBe('تأیید مدیر لازم است');
    expect(text('.reason')).toBe('ابطال فاکتور');
    expect(buttons('.approver-choice').map((b) => b.textContent)).toEqual(['مینا', 'رضا (اپراتور فعلی)', 'قدیمی']);
    expect(text('.cancel')).toBe('انصراف (Esc)');
    buttons('.cancel')[0].click();
    expect(await answer).toBeNull();
  });

  it('without an active manager it can only be cancelled', async () => {
    await store().putKarbar(OPERATORS.map((k) => ({ ...k, faal: k.naghsh === 'sandoghdar' })));
    const { answer } = await ask();
    expect(text('.none')).toBe('هیچ اپراتور مدیر/مالکی روی این دستگاه فعال نیست.');
    expect(buttons('.approver-choice')).toEqual([]);
    key(document.body, 'Escape');
    expect(await answer).toBeNull();
  });

  it('takes a focused PIN of at most six ASCII digits; back returns to the list and clears it', async () => {
    await ask();
    await choose('مینا');
    expect(text('.approver')).toBe('تأییدکننده: مینا');
    expect(el.querySelector('.approver strong')?.textContent).toBe('مینا');
    expect(document.activeElement).toBe(field());
    expect([field().type, field().placeholder, field().dir, field().inputMode]).toEqual(['password', 'PIN', 'ltr', 'numeric']);
    expect(buttons('.ok')[0].disabled).toBe(true);
    expect([text('.back'), text('.ok')]).toEqual(['بازگشت', 'تأیید']);
    await type('۱٢a3 45678');
    expect(field().value).toBe('123456');
    expect(buttons('.ok')[0].disabled).toBe(false);
    buttons('.back')[0].click();
    await stable();
    expect(buttons('.approver-choice')).toHaveLength(3);
    await choose('رضا');
    expect(field().value).toBe('');
  });

  it('a wrong PIN counts and clears the field; typing clears the message; the right PIN approves and resets the count', async () => {
    const { answer } = await ask();
    await choose('مینا');
    expect(await confirmPin('1234')).toBe('رمز نادرست است (۴ تلاش باقیمانده).');
    expect(field().value).toBe('');
    await type('6');
    expect(text('.error')).toBeNull();
    expect(await confirmPin('6666')).toBeNull();
    expect(await answer).toMatchObject({ id: '2', name: 'مینا' });
    expect(JSON.parse(storage.data.get('posPinLockout')!)).toEqual({ wrong: 0, until: null });
  });

  it('shares the lock-out with the login page: the fifth wrong PIN locks, and a locked dialog checks nothing', async () => {
    vi.useFakeTimers({ toFake: ['Date'], now: 5_000_000 });
    const loginPage = lockoutOver(storage);
    for (let i = 0; i < 4; i++) loginPage.registerWrong();
    const { answer } = await ask();
    await choose('رضا');
    expect(await confirmPin('0000')).toBe('رمز نادرست است. تعداد تلاشهای اشتباه زیاد بود؛ ۳۰ ثانیه صبر کنید.');
    vi.setSystemTime(5_000_000 + 17_500);
    expect(await confirmPin('5555')).toBe('تعداد تلاشهای اشتباه زیاد بود؛ ۱۳ ثانیه صبر کنید.');
    expect(field().value).toBe('');
    expect(approval.pending()).not.toBeNull();
    expect(loginPage.secondsLeft()).toBe(13);
    vi.setSystemTime(5_000_000 + 31_000); // waitFor moves a fake clock a little on each check
    expect(await confirmPin('5555')).toBeNull();
    expect((await answer)?.id).toBe('3');
  });

  it('an older hash form is reported and not counted; the PIN stays', async () => {
    await ask();
    await choose('قدیمی');
    expect(await confirmPin('8888')).toBe('PIN این اپراتور قدیمی است؛ در پنل دوباره تنظیم شود.');
    expect(field().value).toBe('8888');
    expect(TestBed.inject(PinLockout).registerWrong()).toBe(4);
  });

  it('a second request while one is open is refused at once and the first stays on screen', async () => {
    const { answer: first } = await ask('ابطال فاکتور');
    expect(await approval.requireApproval('باز کردن کشو')).toBeNull();
    await stable();
    expect(text('.reason')).toBe('ابطال فاکتور');
    approval.settle(null);
    expect(await first).toBeNull();
  });

  it('a new request starts afresh: list shown, PIN and message cleared', async () => {
    await ask();
    await choose('مینا');
    await confirmPin('1');
    approval.settle(null);
    await ask('باز کردن کشو');
    expect(text('.reason')).toBe('باز کردن کشو');
    expect(el.querySelector('input.pin')).toBeNull();
    expect(text('.error')).toBeNull();
  });

  it('over a confirm dialog, Escape refuses only the approval and Enter in the PIN field reaches only the approval', async () => {
    fixture.componentInstance.asking.set(true);
    await stable();
    let { answer } = await ask();
    key(document.body, 'Enter'); // outside the approval: swallowed
    await choose('مینا');
    field().value = '6666';
    field().dispatchEvent(new Event('input'));
    key(field(), 'Enter');
    expect(await answer).toMatchObject({ id: '2' });

    ({ answer } = await ask());
    key(document.body, 'Escape');
    expect(await answer).toBeNull();
    expect(fixture.componentInstance).toMatchObject({ confirmed: 0, cancelled: 0 });

    // With no request open the keys belong to the page again.
    key(document.body, 'Escape');
    expect(fixture.componentInstance.cancelled).toBe(1);
  });

  it('takes the focus from the confirm dialog under it and gives it back when settled', async () => {
    fixture.componentInstance.asking.set(true);
    await stable();
    const confirm = el.querySelector('app-confirm-dialog [role=dialog]');
    expect(document.activeElement).toBe(confirm);
    const { answer } = await ask();
    expect(document.activeElement).toBe(el.querySelector('app-manager-approval-dialog [role=dialog]'));
    key(document.body, 'Escape');
    expect(await answer).toBeNull();
    await stable();
    expect(document.activeElement).toBe(confirm);
  });
});
