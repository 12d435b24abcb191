import { signal } from '@angular/core';

import type { CardTxn, CardTxnStatus, Dastgah, Karbar, Sale, Shift } from '../../store';
import { makeCardTxn } from '../../store/testing/fixtures';
import { noSectionMessage } from '../sections';
import { lockoutOver, memoryStorage } from '../testing/lockout';
import {
  CHECK_FAILED_MESSAGE,
  ENTER_FAILED_MESSAGE,
  LEAVE_REFUSED_MESSAGE,
  LOCKED_OUT_MESSAGE,
  OPEN_SHIFT_BLOCKER,
  OperatorLoginModel,
  cardChargesBlocker,
  leaveConfirmText,
  lockNotice,
  unsentBlocker,
  wrongPinMessage,
} from './operator-login';

const karbar = (id: string, naghsh: string, pin: string, faal = true) =>
  ({ id, name: `اپراتور ${id}`, naghsh, faal, pinSalt: 's', pinHash: pin === 'old' ? 'sha1$x' : `pin:${pin}` }) as unknown as Karbar;

const sara = karbar('1', 'sandoghdar', '1111');
const hasan = karbar('4', 'anbardar', '4444');
const negar = karbar('5', 'modir', '5555');

describe('OperatorLoginModel', () => {
  beforeEach(() => vi.useFakeTimers({ now: 1_000_000 }));
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  function make(
    options: {
      operators?: Karbar[];
      dastgah?: Partial<Dastgah> | null;
      unsent?: number[];
      shifts?: Shift[];
      cardTxns?: CardTxn[];
      sales?: Sale[];
    } = {},
  ) {
    const calls: string[] = [];
    const storage = memoryStorage();
    const operator = signal<Karbar | null>(null);
    const locked = signal(true);
    let karbarList = options.operators ?? [sara, hasan, negar];
    const unsent = [...(options.unsent ?? [0])];
    const events: unknown[][] = [];
    const deps = {
      session: {
        operator,
        locked,
        login: vi.fn(async (k: Karbar) => {
          calls.push(`login ${k.id}`);
          operator.set(k);
          locked.set(false);
        }),
        logout: vi.fn(async () => {
          calls.push('logout');
          operator.set(null);
          locked.set(true);
        }),
      },
      lockout: lockoutOver(storage),
      store: {
        allKarbar: async () => karbarList,
        countUnsentOutbox: async () => (unsent.length > 1 ? unsent.shift()! : unsent[0]),
        allShifts: async () => options.shifts ?? [],
        cardTxnByStatus: async (statuses: readonly CardTxnStatus[]) =>
          (options.cardTxns ?? []).filter((t) => statuses.includes(t.status)),
        salesPaidWithCardTxn: async () => options.sales ?? [],
      },
      sync: {
        pullAll: vi.fn(async () => void calls.push('pull')),
        exclusive: async <T>(task: () => Promise<T>) => {
          calls.push('lock');
          try {
            return await task();
          } finally {
            calls.push('unlock');
          }
        },
      },
      device: {
        dastgah: () => (options.dastgah === undefined ? null : (options.dastgah as Dastgah)),
        company: () => ({ id: '1', name: 'فروشگاه نمونه' }) as never,
        wipeTenantData: vi.fn(async () => void calls.push('wipe')),
      },
      audit: {
        log: vi.fn(async (...args: unknown[]) => {
          events.push(args);
          calls.push(`audit ${args[0]}`);
        }),
      },
      requireApproval: vi.fn(async (reason: string): Promise<{ id: string } | null> => (calls.push(`approve ${reason}`), { id: '5' })),
      warmUp: vi.fn(async ({ urgent }: { urgent: boolean }) => void calls.push(`warm ${urgent}`)),
      navigate: vi.fn(async (path: string) => void calls.push(`go ${path}`)),
      reload: vi.fn(() => void calls.push('reload')),
      verifyPin: async (_salt: string | null | undefined, pin: string, hash: string | null | undefined) => {
        if (pin === '0000') throw new Error('derivation failed');
        return hash?.startsWith('pin:') ? { ok: hash === `pin:${pin}`, legacyHash: false } : { ok: false, legacyHash: true };
      },
    };
    const model = new OperatorLoginModel(deps);
    return {
      model,
      deps,
      calls,
      events,
      storage,
      operator,
      locked,
      setOperators: (list: Karbar[]) => (karbarList = list),
    };
  }

  async function typeAndSubmit(model: OperatorLoginModel, pin: string) {
    model.onPinInput(pin);
    await model.submit();
  }

  describe('list and views', () => {
    it('lists the active operators; an empty list pulls once and shows the operators the pull brought', async () => {
      const { model, deps, setOperators, calls } = make({ operators: [] });
      deps.sync.pullAll.mockImplementation(async () => {
        calls.push('pull');
        setOperators([sara, karbar('7', 'sandoghdar', '7777', false)]);
      });
      await model.open();
      expect(model.operators()).toEqual([sara]);
      expect(model.pulling()).toBe(false);
      setOperators([]);
      await model.loadOperators();
      expect(calls.filter((c) => c === 'pull')).toHaveLength(1);
      expect(calls).toContain('warm false');
    });

    it('a failed pull ends the refresh and leaves the list as it was read', async () => {
      const { model, deps } = make({ operators: [] });
      vi.spyOn(console, 'warn').mockImplementation(() => {});
      deps.sync.pullAll.mockRejectedValue(new Error('offline'));
      await model.refreshFromServer();
      expect([model.pulling(), model.operators(), model.operatorsRead()]).toEqual([false, [], true]);
    });

    it('shows the locked operator, a chosen one, or the list, with their texts', () => {
      const { model, operator, locked } = make();
      expect([model.view(), model.texts().heading]).toEqual(['list', 'ورود به صندوق']);
      model.select(hasan);
      expect([model.view(), model.texts().heading, model.pinOperator()]).toEqual(['pin', 'رمز ورود شما', hasan]);
      operator.set(sara);
      expect([model.view(), model.texts().eyebrow, model.pinOperator()]).toEqual(['locked', 'بازگشت به صندوق', sara]);
      locked.set(false);
      expect(model.view()).toBe('pin');
      model.cancel();
      expect(model.view()).toBe('list');
    });

    it('keeps the field to six ASCII digits and the keypad to six presses', () => {
      const { model } = make();
      model.select(sara);
      expect([model.onPinInput('۱۲۳'), model.onPinInput('١٢a3b'), model.onPinInput('1234567')]).toEqual(['123', '123', '123456']);
      model.press('7');
      expect(model.pin()).toBe('123456');
      model.backspace();
      model.press('9');
      expect(model.pin()).toBe('123459');
      model.clearPin();
      model.press('0');
      expect([model.pin(), model.canSubmit()]).toEqual(['0', true]);
    });
  });

  describe('submit', () => {
    it('signs the chosen operator in, records "login", waits for the urgent warm-up and opens the first section', async () => {
      const { model, calls, events } = make();
      model.select(sara);
      const submitting: boolean[] = [];
      model.onPinInput('1111');
      const done = model.submit();
      submitting.push(model.submitting());
      await done;
      expect(calls).toEqual(['login 1', 'audit login', 'warm true', 'go /sale']);
      expect(events).toEqual([['login', 'karbar', '1', null, { karbarId: '1' }]]);
      expect([submitting, model.submitting(), model.entering(), model.error(), model.pin()]).toEqual([[true], false, false, null, '']);
    });

    it('counts wrong PINs with the attempts left; four in the approval dialog and one here lock for 30 seconds', async () => {
      const { model, storage } = make();
      model.select(sara);
      await typeAndSubmit(model, '9');
      expect(model.error()).toBe(wrongPinMessage(4));
      expect(wrongPinMessage(4)).toBe('رمز نادرست است (۴ تلاش باقیمانده)');

      const dialog = lockoutOver(storage);
      dialog.reset();
      for (let i = 0; i < 4; i++) dialog.registerWrong();
      await typeAndSubmit(model, '9');
      expect([model.error(), model.lockSecondsLeft(), model.pinLocked()]).toEqual([LOCKED_OUT_MESSAGE, 30, true]);
      expect(lockNotice(30)).toBe('تلاش دوباره تا ۳۰ ثانیه دیگر مسدود است.');
      // Locked: nothing is typed or checked.
      expect(model.onPinInput('1111')).toBe('');
      model.press('1');
      await model.submit();
      expect(model.pin()).toBe('');

      vi.advanceTimersByTime(10_400);
      expect(model.lockSecondsLeft()).toBe(20);
      vi.advanceTimersByTime(20_000);
      expect([model.lockSecondsLeft(), model.error()]).toEqual([0, null]);
      expect(dialog.registerWrong()).toBe(4); // the count is back at zero
    });

    it('shows a lock-out in force at opening, and one begun elsewhere at the next submit', async () => {
      const first = make();
      const lockout = lockoutOver(first.storage);
      for (let i = 0; i < 5; i++) lockout.registerWrong();
      vi.advanceTimersByTime(5_000);
      await first.model.open();
      expect(first.model.lockSecondsLeft()).toBe(25);

      const second = make();
      await second.model.open();
      second.model.select(sara);
      second.model.onPinInput('1111');
      const other = lockoutOver(second.storage);
      for (let i = 0; i < 5; i++) other.registerWrong();
      await second.model.submit();
      expect([second.model.lockSecondsLeft(), second.deps.session.login.mock.calls.length, second.model.pin()]).toEqual([30, 0, '1111']);
      first.model.close();
      second.model.close();
    });

    it('an older hash is refused without counting; a right PIN without a section keeps the count', async () => {
      const old = karbar('8', 'sandoghdar', 'old');
      const { model, storage, deps } = make({ dastgah: { bakhshha: ['forosh', 'daryaftPardakht'] } });
      model.select(old);
      await typeAndSubmit(model, '8888');
      expect(model.error()).toBe('PIN این اپراتور قدیمی است؛ در پنل دوباره تنظیم شود.');
      model.select(hasan);
      for (let i = 0; i < 3; i++) await typeAndSubmit(model, '1');
      await typeAndSubmit(model, '4444');
      expect(model.error()).toBe(noSectionMessage);
      expect(deps.session.login).not.toHaveBeenCalled();
      expect(lockoutOver(storage).registerWrong()).toBe(1); // three were counted, the older hash and the right PIN were not
    });

    it('writes "login" with the own id on unlock, and "logout" then a plain "login" for another operator', async () => {
      const { model, events, operator } = make();
      operator.set(sara);
      await typeAndSubmit(model, '1111');
      expect(events.at(-1)).toEqual(['login', 'karbar', '1', { previousKarbarId: '1' }, { karbarId: '1' }]);

      const locked = make();
      locked.operator.set(sara);
      await locked.model.logoutCurrent();
      expect([locked.model.view(), locked.operator()]).toEqual(['list', null]);
      locked.model.select(negar);
      await typeAndSubmit(locked.model, '5555');
      expect(locked.events).toEqual([
        ['logout', 'karbar', '1', { karbarId: '1' }, null],
        ['login', 'karbar', '5', null, { karbarId: '5' }],
      ]);
    });

    it.each([
      ['an unlock', 'locked', 'بازگشت به صندوق'],
      ['a chosen operator', 'pin', 'خوش آمدید'],
    ] as const)('%s keeps its PIN view through the warm-up until the first page opens', async (_name, view, eyebrow) => {
      const { model, deps, operator } = make();
      if (view === 'locked') operator.set(sara);
      else model.select(sara);
      let warmed!: (value: undefined) => void;
      deps.warmUp.mockImplementation(() => new Promise<undefined>((resolve) => (warmed = resolve)));
      model.onPinInput('1111');
      const done = model.submit();
      await vi.waitFor(() => expect(deps.warmUp).toHaveBeenCalled());
      expect([model.view(), model.texts().eyebrow, model.pinOperator(), model.entering()]).toEqual([view, eyebrow, sara, true]);
      warmed(undefined);
      await done;
      expect(deps.navigate).toHaveBeenCalledWith('/sale');
    });

    it('a second press of the locked operator\'s sign-out while the first runs writes one "logout"', async () => {
      const { model, deps, events, operator } = make();
      operator.set(sara);
      await Promise.all([model.logoutCurrent(), model.logoutCurrent()]);
      expect([events, deps.session.logout.mock.calls.length, model.signingOut()]).toEqual([
        [['logout', 'karbar', '1', { karbarId: '1' }, null]],
        1,
        false,
      ]);
    });

    it('writes "switch_user" when another operator was signed in and unlocked', async () => {
      const { model, events, operator, locked } = make();
      operator.set(sara);
      locked.set(false);
      model.select(negar);
      await typeAndSubmit(model, '5555');
      expect(events).toEqual([['switch_user', 'karbar', '5', { previousKarbarId: '1' }, { karbarId: '5' }]]);
    });

    it('a failed check is reported as such; failures after the sign-in keep the operator signed in', async () => {
      vi.spyOn(console, 'error').mockImplementation(() => {});
      const failing = make();
      failing.model.select(sara);
      await failing.model.submit(); // an empty PIN checks and counts nothing
      expect(failing.model.error()).toBeNull();
      await typeAndSubmit(failing.model, '0000');
      expect([failing.model.error(), failing.model.pin(), failing.model.submitting(), failing.operator()]).toEqual([CHECK_FAILED_MESSAGE, '', false, null]);

      const audit = make();
      audit.deps.audit.log.mockRejectedValue(new Error('quota'));
      audit.model.select(sara);
      await typeAndSubmit(audit.model, '1111');
      expect([audit.model.error(), audit.deps.navigate.mock.calls]).toEqual([null, [['/sale']]]);

      const stored = make();
      stored.deps.session.login.mockImplementation(async (k: Karbar) => {
        stored.operator.set(k);
        stored.locked.set(false);
        throw new Error('setMeta failed');
      });
      stored.model.select(sara);
      await typeAndSubmit(stored.model, '1111');
      expect([stored.model.error(), stored.deps.navigate.mock.calls]).toEqual([null, [['/sale']]]);

      const nav = make();
      nav.deps.navigate.mockRejectedValue(new Error('chunk failed'));
      nav.model.select(sara);
      await typeAndSubmit(nav.model, '1111');
      expect([nav.model.error(), nav.operator(), nav.locked(), nav.model.entering()]).toEqual([ENTER_FAILED_MESSAGE, sara, false, false]);
    });
  });

  describe('leaving the device', () => {
    const openShift = { closedAt: null, syncStatus: 'sent' } as Shift;

    it.each([
      ['unsent rows', { unsent: [3] }, unsentBlocker(3)],
      ['an open shift', { shifts: [{ closedAt: '2026-01-01', syncStatus: 'sent' } as Shift, openShift] }, OPEN_SHIFT_BLOCKER],
    ])('refuses with %s before any approval is asked', async (_name, options, message) => {
      const { model, deps } = make(options);
      await model.askLeave();
      expect([model.error(), model.confirmingLeave()]).toEqual([message, false]);
      expect(deps.requireApproval).not.toHaveBeenCalled();
      expect(unsentBlocker(3)).toMatch(/^۳ سند هنوز/);
    });

    it('with approval, signs out and wipes under the sync lock, then reloads; a dropped shift does not block', async () => {
      const { model, calls, operator } = make({ shifts: [{ ...openShift, syncStatus: 'dropped' }] });
      operator.set(sara);
      await model.askLeave();
      expect([model.error(), model.confirmingLeave()]).toEqual([null, true]);
      expect(model.leaveText()).toBe(leaveConfirmText('فروشگاه نمونه'));
      await model.leaveDevice();
      expect(calls).toEqual(['approve خروج این دستگاه از حساب شرکت', 'lock', 'logout', 'wipe', 'unlock', 'reload']);
      expect(model.leaving()).toBe(false);
      expect(leaveConfirmText(null)).toContain('«شرکت»');
    });

    it('refuses while a card charge is open or paid and unused, naming how many and their total, until each is settled', async () => {
      const uncertain = makeCardTxn({ status: 'uncertain', amount: '700000' });
      const paidUnused = makeCardTxn({ status: 'approved', amount: '2500000' });
      const cardTxns = [
        uncertain,
        paidUnused,
        makeCardTxn({ status: 'approved', saleClientUuid: 's1' }),
        makeCardTxn({ status: 'declined' }),
        makeCardTxn({ status: 'resolvedNotPaid' }),
      ];
      const { model, deps } = make({ cardTxns });
      await model.askLeave();
      expect([model.error(), model.confirmingLeave()]).toEqual([cardChargesBlocker({ count: 2, total: '3200000' }), false]);
      expect(model.error()).toBe(
        '۲ پرداخت کارتی به مبلغ ۳,۲۰۰,۰۰۰ ریال هنوز تعیین تکلیف نشده است. وارد شوید و در «تنظیمات»، فهرست «پرداختهای نیازمند بررسی»، تکلیفشان را روشن کنید، بعد دوباره خارج شوید.',
      );
      expect(deps.requireApproval).not.toHaveBeenCalled();

      uncertain.status = 'resolvedNotPaid';
      await model.askLeave();
      expect(model.error()).toBe(cardChargesBlocker({ count: 1, total: '2500000' }));

      // Refunded and closed in the review list: nothing is left to settle.
      paidUnused.status = 'used';
      paidUnused.saleClientUuid = 'dismissed';
      await model.askLeave();
      expect([model.error(), model.confirmingLeave()]).toEqual([null, true]);

      // A charge that turned up after the question is seen by the check under the sync lock.
      cardTxns.push(makeCardTxn({ status: 'pending', amount: '90000' }));
      await model.leaveDevice();
      expect([model.error(), deps.device.wipeTenantData.mock.calls.length]).toEqual([cardChargesBlocker({ count: 1, total: '90000' }), 0]);
    });

    it('a charge a sale took that the terminal then refused blocks, as the review list shows it, until it is closed there', async () => {
      const refused = makeCardTxn({ status: 'used', saleClientUuid: 's1', amount: '400000', lateOutcome: 'declined', lateMessage: 'رد شد' });
      const agreed = makeCardTxn({ status: 'used', saleClientUuid: 's2', lateOutcome: 'approved' });
      const { model } = make({ cardTxns: [refused, agreed] });
      await model.askLeave();
      expect([model.error(), model.confirmingLeave()]).toEqual([cardChargesBlocker({ count: 1, total: '400000' }), false]);
      refused.lateReviewed = true;
      await model.askLeave();
      expect([model.error(), model.confirmingLeave()]).toEqual([null, true]);
    });

    it('a paid charge that a stored sale names belongs to that sale and does not block', async () => {
      const txn = makeCardTxn({ status: 'approved' });
      const sale = { pardakhtList: [{ noe: 'pos', mablagh: '10000', cardTxnClientUuid: txn.clientUuid }] } as unknown as Sale;
      const { model } = make({ cardTxns: [txn], sales: [sale] });
      await model.askLeave();
      expect([model.error(), model.confirmingLeave()]).toEqual([null, true]);
    });

    it('a refused approval or a row recorded meanwhile leaves everything in place', async () => {
      const refused = make();
      refused.deps.requireApproval.mockResolvedValue(null);
      await refused.model.askLeave();
      await refused.model.leaveDevice();
      expect([refused.model.error(), refused.model.confirmingLeave(), refused.deps.device.wipeTenantData.mock.calls.length]).toEqual([
        LEAVE_REFUSED_MESSAGE,
        false,
        0,
      ]);

      const raced = make({ unsent: [0, 1] });
      await raced.model.askLeave();
      expect(raced.model.confirmingLeave()).toBe(true);
      await raced.model.leaveDevice();
      expect(raced.calls).toEqual(['approve خروج این دستگاه از حساب شرکت', 'lock', 'unlock']);
      expect([raced.model.error(), raced.model.confirmingLeave(), raced.deps.reload.mock.calls.length]).toEqual([unsentBlocker(1), false, 0]);
    });
  });
});
