import { Signal, computed, signal } from '@angular/core';

import { formatRial, toFa } from '../../text';
import {
  unsettledCardCharges,
  type Company,
  type Dastgah,
  type Karbar,
  type PosStore,
  type Shift,
  type UnsettledCardCharges,
} from '../../store';
import { PIN_MAX_LENGTH, pinInputValue } from '../pin-input';
import type { PinLockout } from '../pin-lockout';
import { allowedSections, firstSectionPath, noSectionMessage } from '../sections';
import { attemptPin, type PinVerifier } from '../pin-attempt';

export const LOCKOUT_TICK_MS = 500;

export const LEGACY_PIN_MESSAGE = 'PIN این اپراتور قدیمی است؛ در پنل دوباره تنظیم شود.';
export const LOCKED_OUT_MESSAGE = 'تعداد تلاشهای اشتباه زیاد بود. ۳۰ ثانیه صبر کنید.';
export const CHECK_FAILED_MESSAGE = 'بررسی رمز ناموفق بود؛ دوباره تلاش کنید.';
/** The operator is signed in but the first page did not open; nothing here says the PIN was wrong. */
export const ENTER_FAILED_MESSAGE = 'ورود انجام شد، اما صفحهٔ کار باز نشد؛ دوباره تلاش کنید.';
export const LEAVE_REASON = 'خروج این دستگاه از حساب شرکت';
export const LEAVE_REFUSED_MESSAGE = 'خروج بدون تأیید مدیر انجام نشد.';
export const LEAVE_FAILED_MESSAGE = 'خروج از دستگاه انجام نشد؛ دوباره تلاش کنید.';
export const OPEN_SHIFT_BLOCKER = 'یک شیفت باز روی این دستگاه هست. اول وارد شوید و شیفت را ببندید، بعد خارج شوید.';

export function wrongPinMessage(left: number): string {
  return `رمز نادرست است (${toFa(left)} تلاش باقیمانده)`;
}

export function unsentBlocker(count: number): string {
  return `${toFa(count)} سند هنوز به سرور ارسال نشده است. اینترنت را وصل کنید و صبر کنید تا ارسال شوند (صفحهٔ همگامسازی)، بعد دوباره خارج شوید.`;
}

/** Open or paid and unused card charges, and where they are settled. */
export function cardChargesBlocker({ count, total }: UnsettledCardCharges): string {
  return `${toFa(count)} پرداخت کارتی به مبلغ ${formatRial(total)} ریال هنوز تعیین تکلیف نشده است. وارد شوید و در «تنظیمات»، فهرست «پرداختهای نیازمند بررسی»، تکلیفشان را روشن کنید، بعد دوباره خارج شوید.`;
}

export function lockNotice(seconds: number): string {
  return `تلاش دوباره تا ${toFa(seconds)} ثانیه دیگر مسدود است.`;
}

export function leaveConfirmText(company: string | null | undefined): string {
  return ` اتصال این دستگاه به «${company || 'شرکت'}» قطع میشود و اطلاعات محلی آن پاک میشود. برای اتصال دوباره کد فعالسازی لازم است. این کار تأیید مدیر (رمز مدیر یا مالک) میخواهد. `;
}

export type LoginView = 'locked' | 'pin' | 'list';

export interface ViewTexts {
  eyebrow: string;
  heading: string;
  description: string;
}

export const VIEW_TEXTS: Readonly<Record<LoginView, ViewTexts>> = {
  locked: { eyebrow: 'بازگشت به صندوق', heading: 'صندوق قفل است', description: 'برای ادامه کار، رمز شخصی خود را وارد کنید.' },
  pin: { eyebrow: 'خوش آمدید', heading: 'رمز ورود شما', description: 'رمز شخصی اپراتور را با صفحهکلید یا لمس وارد کنید.' },
  list: { eyebrow: 'خوش آمدید', heading: 'ورود به صندوق', description: 'برای شروع، اپراتور خود را انتخاب کنید.' },
};

/** What the sign-in needs of the rest of the web UI. */
export interface OperatorLoginDeps {
  session: {
    operator: Signal<Karbar | null>;
    locked: Signal<boolean>;
    login(karbar: Karbar): Promise<void>;
    logout(): Promise<void>;
  };
  lockout: Pick<PinLockout, 'secondsLeft' | 'registerWrong' | 'reset'>;
  store: Pick<PosStore, 'cardTxnByStatus' | 'salesPaidWithCardTxn'> & {
    allKarbar(): Promise<Karbar[]>;
    countUnsentOutbox(): Promise<number>;
    allShifts(): Promise<Shift[]>;
  };
  sync: {
    pullAll(): Promise<void>;
    exclusive<T>(task: () => Promise<T>): Promise<T>;
  };
  device: {
    dastgah(): Dastgah | null;
    company(): Company | null;
    wipeTenantData(): Promise<void>;
  };
  audit: {
    log(
      action: string,
      entity: string,
      entityId: string | null,
      before: Record<string, unknown> | null,
      after: Record<string, unknown> | null,
    ): Promise<unknown>;
  };
  requireApproval(reason: string): Promise<{ id: string } | null>;
  warmUp(options: { urgent: boolean }): Promise<void>;
  navigate(path: string): Promise<unknown>;
  /** Starts the web UI again from its base address, replacing the current history entry. */
  reload(): void;
  /** The PIN check; the real one unless a test swaps it. */
  verifyPin?: PinVerifier;
}

/**
 * The operator sign-in: the list of active operators, the PIN of the chosen (or locked) operator with
 * the device-wide lock-out, signing a locked operator out, and taking the device out of its company.
 */
export class OperatorLoginModel {
  readonly operators = signal<Karbar[]>([]);
  readonly selected = signal<Karbar | null>(null);
  readonly pin = signal('');
  readonly error = signal<string | null>(null);
  readonly lockSecondsLeft = signal(0);
  readonly submitting = signal(false);
  readonly entering = signal(false);
  readonly pulling = signal(false);
  readonly confirmingLeave = signal(false);
  readonly leaving = signal(false);
  /** The list was read at least once: until then an empty list means "not yet", not "none". */
  readonly operatorsRead = signal(false);
  readonly signingOut = signal(false);
  /**
   * The view and operator of a PIN accepted and being entered. An unlock ends the lock before the
   * warm-up and the first page: without this the list would show for that time.
   */
  private readonly held = signal<{ view: LoginView; karbar: Karbar } | null>(null);

  readonly currentOperator: Signal<Karbar | null>;
  readonly locked: Signal<boolean>;
  readonly pinLocked = computed(() => this.lockSecondsLeft() > 0);
  /** The PIN field and keypad take no input. */
  readonly inputDisabled = computed(() => this.pinLocked() || this.submitting());
  readonly canSubmit = computed(() => !this.inputDisabled() && this.pin() !== '');

  readonly view = computed<LoginView>(() => {
    const held = this.held();
    if (held) return held.view;
    if (this.currentOperator() && this.locked()) return 'locked';
    return this.selected() ? 'pin' : 'list';
  });
  readonly texts = computed(() => VIEW_TEXTS[this.view()]);
  /** The operator whose PIN is asked: the locked one, else the chosen one. */
  readonly pinOperator = computed(
    () => this.held()?.karbar ?? (this.view() === 'locked' ? this.currentOperator() : this.selected()),
  );
  readonly submitLabel = computed(() => {
    if (this.entering()) return 'در حال ورود به صندوق…';
    return this.submitting() ? 'در حال بررسی…' : 'ورود به صندوق';
  });
  readonly leaveText = computed(() => leaveConfirmText(this.deps.device.company()?.name));

  private lockTimer: ReturnType<typeof setInterval> | null = null;
  private autoRefreshed = false;
  private readonly verify: PinVerifier | undefined;

  constructor(private readonly deps: OperatorLoginDeps) {
    this.currentOperator = deps.session.operator;
    this.locked = deps.session.locked;
    this.verify = deps.verifyPin;
  }

  /** Opening the page: a lock-out in force, the warm-up, then the operator list. */
  open(): Promise<void> {
    this.restoreLockout();
    this.deps.warmUp({ urgent: false }).catch((error: unknown) => console.warn('[access] warm-up failed', error));
    return this.loadOperators();
  }

  /** Closing the page stops the countdown. */
  close(): void {
    this.stopLockTimer();
  }

  /** The active operators in the store's order; an empty list asks the server once per page. */
  async loadOperators(): Promise<void> {
    let all: Karbar[];
    try {
      all = await this.deps.store.allKarbar();
    } catch (error) {
      console.error('[access] the operator list could not be read', error);
      all = [];
    }
    const active = all.filter((k) => k.faal);
    this.operators.set(active);
    this.operatorsRead.set(true);
    if (active.length === 0 && !this.autoRefreshed) {
      this.autoRefreshed = true;
      await this.refreshFromServer();
    }
  }

  /** One pull at a time; a failed pull leaves its message in the sync engine's last error. */
  async refreshFromServer(): Promise<void> {
    if (this.pulling()) return;
    this.pulling.set(true);
    try {
      await this.deps.sync.pullAll();
    } catch (error) {
      console.warn('[access] operator refresh failed', error);
    }
    try {
      await this.loadOperators();
    } finally {
      this.pulling.set(false);
    }
  }

  select(karbar: Karbar): void {
    this.selected.set(karbar);
    this.pin.set('');
    this.error.set(null);
  }

  cancel(): void {
    this.selected.set(null);
    this.pin.set('');
    this.error.set(null);
  }

  /** The field's new text, normalised; while input is disabled the PIN stays as it was. Answers what the field must show. */
  onPinInput(text: string): string {
    if (this.inputDisabled()) return this.pin();
    const pin = pinInputValue(text);
    this.pin.set(pin);
    this.error.set(null);
    return pin;
  }

  press(digit: string): void {
    if (this.inputDisabled() || !/^[0-9]$/.test(digit) || this.pin().length >= PIN_MAX_LENGTH) return;
    this.pin.update((pin) => pin + digit);
    this.error.set(null);
  }

  backspace(): void {
    if (this.inputDisabled()) return;
    this.pin.update((pin) => pin.slice(0, -1));
  }

  clearPin(): void {
    if (this.inputDisabled()) return;
    this.pin.set('');
  }

  async submit(): Promise<void> {
    if (this.pinLocked() || this.submitting()) return;
    const karbar = this.pinOperator();
    const pin = this.pin();
    // Enter on an empty field is no attempt: it must not count as a wrong PIN.
    if (!karbar || pin === '') return;
    this.submitting.set(true);
    let signedIn = false;
    try {
      const attempt = await attemptPin(this.deps.lockout, karbar, pin, this.verify).catch((error: unknown) => {
        this.pin.set('');
        throw error;
      });
      // Locked before the check: the typed PIN waits in the field for the lock-out to end.
      if (attempt.kind === 'locked') {
        this.restoreLockout();
        return;
      }
      this.pin.set('');
      if (attempt.kind === 'legacy') {
        this.error.set(LEGACY_PIN_MESSAGE);
        return;
      }
      if (attempt.kind === 'wrong') {
        if (attempt.attemptsLeft === 0) {
          this.restoreLockout();
          this.error.set(LOCKED_OUT_MESSAGE);
        } else {
          this.error.set(wrongPinMessage(attempt.attemptsLeft));
        }
        return;
      }
      const home = firstSectionPath(allowedSections(karbar, this.deps.device.dastgah()));
      if (!home) {
        this.error.set(noSectionMessage);
        return;
      }
      this.resetLockout();
      const previous = this.currentOperator();
      this.held.set({ view: this.view(), karbar });
      await this.signIn(karbar);
      // From here on the operator is signed in: a later failure must not read as a failed PIN check.
      signedIn = true;
      await this.writeLoginEvent(karbar, previous);
      this.entering.set(true);
      await this.deps.warmUp({ urgent: true }).catch((error: unknown) => console.warn('[access] warm-up failed', error));
      await this.deps.navigate(home);
    } catch (error) {
      console.error('[access] sign-in failed', error);
      this.error.set(signedIn ? ENTER_FAILED_MESSAGE : CHECK_FAILED_MESSAGE);
    } finally {
      this.held.set(null);
      this.entering.set(false);
      this.submitting.set(false);
    }
  }

  /** Signs the locked operator out so that another can sign in. */
  async logoutCurrent(): Promise<void> {
    const karbar = this.currentOperator();
    if (!karbar || this.submitting() || this.signingOut()) return;
    this.signingOut.set(true);
    try {
      await this.signOut(karbar);
    } finally {
      this.signingOut.set(false);
    }
  }

  private async signOut(karbar: Karbar): Promise<void> {
    try {
      await this.deps.audit.log('logout', 'karbar', karbar.id, { karbarId: karbar.id }, null);
    } catch (error) {
      console.error('[access] writing the sign-out to the audit log failed', error);
    }
    try {
      await this.deps.session.logout();
    } catch (error) {
      console.error('[access] the sign-out could not be stored', error);
    }
    this.cancel();
  }

  /** What keeps the device from leaving its company now, or null. */
  async leaveBlocker(): Promise<string | null> {
    const unsent = await this.deps.store.countUnsentOutbox();
    if (unsent > 0) return unsentBlocker(unsent);
    // The wipe would take the only record of these with it: a refund owed would have no trace.
    const charges = await unsettledCardCharges(this.deps.store);
    if (charges.count > 0) return cardChargesBlocker(charges);
    const shifts = await this.deps.store.allShifts();
    if (shifts.some((shift) => shift.closedAt == null && shift.syncStatus !== 'dropped')) return OPEN_SHIFT_BLOCKER;
    return null;
  }

  async askLeave(): Promise<void> {
    let blocker: string | null;
    try {
      blocker = await this.leaveBlocker();
    } catch (error) {
      console.error('[access] the leave check failed', error);
      blocker = LEAVE_FAILED_MESSAGE;
    }
    this.error.set(blocker);
    if (!blocker) this.confirmingLeave.set(true);
  }

  cancelLeave(): void {
    if (!this.leaving()) this.confirmingLeave.set(false);
  }

  /** With a manager's approval and nothing unsent or unsettled, wipes the company's data and starts the web UI afresh. */
  async leaveDevice(): Promise<void> {
    if (this.leaving()) return;
    this.leaving.set(true);
    try {
      const approver = await this.deps.requireApproval(LEAVE_REASON);
      if (!approver) {
        this.error.set(LEAVE_REFUSED_MESSAGE);
        this.confirmingLeave.set(false);
        return;
      }
      // Under the sync lock no push can change the outbox between the check and the wipe.
      const blocker = await this.deps.sync.exclusive(async () => {
        const found = await this.leaveBlocker();
        if (found) return found;
        await this.deps.session.logout();
        await this.deps.device.wipeTenantData();
        return null;
      });
      if (blocker) {
        this.error.set(blocker);
        this.confirmingLeave.set(false);
        return;
      }
      this.deps.reload();
    } catch (error) {
      console.error('[access] leaving the device failed', error);
      this.error.set(LEAVE_FAILED_MESSAGE);
      this.confirmingLeave.set(false);
    } finally {
      this.leaving.set(false);
    }
  }

  /** Shows a lock-out that is in force and counts it down. */
  restoreLockout(): void {
    if (this.deps.lockout.secondsLeft() <= 0) return;
    this.tickLockout();
    if (this.lockTimer === null && this.lockSecondsLeft() > 0) {
      this.lockTimer = setInterval(() => this.tickLockout(), LOCKOUT_TICK_MS);
    }
  }

  tickLockout(): void {
    const left = Math.max(0, this.deps.lockout.secondsLeft());
    this.lockSecondsLeft.set(left);
    if (left > 0) return;
    this.stopLockTimer();
    this.deps.lockout.reset();
    this.error.set(null);
  }

  resetLockout(): void {
    this.deps.lockout.reset();
    this.stopLockTimer();
    this.lockSecondsLeft.set(0);
  }

  private stopLockTimer(): void {
    if (this.lockTimer === null) return;
    clearInterval(this.lockTimer);
    this.lockTimer = null;
  }

  /**
   * Signs the operator in. The session takes the operator before it stores the choice for the next
   * start; when only the storing fails, the operator is signed in all the same and works on.
   */
  private async signIn(karbar: Karbar): Promise<void> {
    try {
      await this.deps.session.login(karbar);
    } catch (error) {
      if (this.currentOperator()?.id !== karbar.id || this.locked()) throw error;
      console.error('[access] the signed-in operator could not be stored', error);
    }
  }

  /** "login" for a first sign-in or a return after a lock, "switch_user" when another operator was signed in. */
  private async writeLoginEvent(karbar: Karbar, previous: Karbar | null): Promise<void> {
    const action = previous && previous.id !== karbar.id ? 'switch_user' : 'login';
    const before = previous ? { previousKarbarId: previous.id } : null;
    try {
      await this.deps.audit.log(action, 'karbar', karbar.id, before, { karbarId: karbar.id });
    } catch (error) {
      // The operator is signed in; a lost audit row is reported on the console, not as a failed sign-in.
      console.error('[access] writing the sign-in to the audit log failed', error);
    }
  }
}
