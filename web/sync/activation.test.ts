import { TestBed } from '@angular/core/testing';

import { Company, Dastgah, POS_STORE, PosStore, unsettledCardCharges } from '../store';
import { makeCardTxn, makeOutboxRow, makeSale, makeTestStore } from '../store/testing/fixtures';
import {
  ACTIVATION_CANCELLED,
  ACTIVATION_FAILED,
  ActivationFlow,
  FIRST_PULL_LABEL,
  SERVER_URL_INVALID,
  WIPING_LABEL,
  cardChargesSwitchBlocker,
  formatCode,
  parseServerUrl,
} from './activation';
import type { ActivateAnswer } from './device-api.service';
import { DeviceSessionService } from './device-session.service';
import type { PullProgress } from './reference-pull';

describe('formatCode', () => {
  it.each([
    ['ab12 cd-34ef56gh', 'AB12-CD34-EF56'],
    ['ab12cd34ef56gh', 'AB12-CD34-EF56'],
    ['a-b-c-d-e', 'ABCD-E'],
    ['abcd', 'ABCD'],
    ['ABCD-EFGH-', 'ABCD-EFGH'],
    ['۱۲۳ کد', ''],
    ['', ''],
  ])('%j becomes %j', (raw, shown) => {
    expect(formatCode(raw)).toBe(shown);
  });
});

describe('parseServerUrl', () => {
  it.each([
    ['  https://shop.example:8443/// ', 'https://shop.example:8443'],
    ['http://192.168.1.5/pos/', 'http://192.168.1.5/pos'],
    ['shop.example', null],
    ['ftp://shop.example', null],
    ['https://user:pw@shop.example', null],
    ['https://user@shop.example', null],
    // An empty user part is still a user part: the desktop host refuses such an address.
    ['https://@shop.example', null],
    ['https://:@shop.example', null],
    ['https://shop.example:8443@', null],
    ['https://shop.example/@pos', 'https://shop.example/@pos'],
    ['https://shop.example/?a=1', null],
    ['https://shop.example/#top', null],
    ['https://shop.example\\@evil.example', null],
    ['http:shop.example', null],
    ['https://', null],
    ['https://shop example', null],
  ])('%j gives %j', (text, stored) => {
    expect(parseServerUrl(text)).toBe(stored);
  });
});

const oldDevice: Dastgah = { id: '11', code: 'P1', name: 'صندوق ۱', havaleMode: 'harForosh' };
const oldCompany: Company = { id: '1', name: 'فروشگاه قدیم', logoId: null };
const newDevice: Dastgah = { id: '77', code: 'P7', name: 'صندوق جدید', havaleMode: 'harForosh' };
const newCompany: Company = { id: '2', name: 'شرکت نو', logoId: null };
const CODE = 'ABCD-EFGH-JKLM';

describe('ActivationFlow', () => {
  let store: PosStore;
  let dispose: () => Promise<void>;
  let session: DeviceSessionService;
  let answer: ActivateAnswer | Error | { status: number; error: unknown };
  let requests: { code: string; appVersion: string; serverUrl?: string }[];
  let calls: string[];
  let pull: (onProgress?: (p: PullProgress) => void) => Promise<void>;

  beforeEach(async () => {
    ({ store, dispose } = makeTestStore());
    await store.init();
    TestBed.configureTestingModule({ providers: [{ provide: POS_STORE, useValue: store }] });
    session = TestBed.inject(DeviceSessionService);
    await session.load();
    requests = [];
    calls = [];
    answer = { token: 'new-token', dastgah: newDevice, company: newCompany };
    pull = async () => {};
  });
  afterEach(async () => {
    TestBed.resetTestingModule();
    await dispose();
  });

  function makeFlow(): ActivationFlow {
    return new ActivationFlow({
      session,
      api: {
        activate: async (code, appVersion, serverUrl) => {
          requests.push({ code, appVersion, serverUrl });
          if (!('token' in answer)) throw answer;
          return answer;
        },
      },
      sync: {
        pullAll: async (onProgress) => {
          calls.push('pull');
          await pull(onProgress);
        },
        exclusive: async (task) => {
          calls.push('exclusive');
          return task();
        },
      },
      countUnsentOutbox: () => store.countUnsentOutbox(),
      unsettledCardCharges: () => unsettledCardCharges(store),
      navigate: async (path) => calls.push(`navigate ${path}`),
      reload: () => calls.push('reload'),
      fallbackServerUrl: 'https://default.example',
    });
  }

  async function enrolOld(): Promise<void> {
    await session.setServerUrl('https://old.example');
    await session.activate({ token: 'old-token', dastgah: oldDevice, company: oldCompany });
  }

  async function addUnsent(n: number): Promise<void> {
    for (let i = 0; i < n; i++) {
      const sale = makeSale();
      await store.saveSaleWithOutbox(sale, makeOutboxRow('faktor', sale.clientUuid));
    }
  }

  function fill(flow: ActivationFlow, url: string, code = CODE): void {
    flow.serverUrl.set(url);
    flow.typeCode(code);
  }

  it('offers the stored address, else the fallback, and allows submitting only a full code and an address', async () => {
    const fresh = makeFlow();
    expect(fresh.serverUrl()).toBe('https://default.example');
    fresh.typeCode('abcd efgh jkl');
    expect(fresh.canSubmit()).toBe(false);
    fresh.typeCode('abcd efgh jklmn');
    expect([fresh.code(), fresh.canSubmit()]).toEqual([CODE, true]);
    fresh.serverUrl.set('   ');
    expect(fresh.canSubmit()).toBe(false);
    await fresh.activate();
    expect(requests).toEqual([]);

    await enrolOld();
    expect(makeFlow().serverUrl()).toBe('https://old.example');
  });

  it('a new register with an empty outbox wipes, stores the trimmed address, pulls and reloads without a dialog', async () => {
    const flow = makeFlow();
    fill(flow, '  https://shop.example:8443/// ');
    const seen: string[] = [];
    const switchTenant = session.switchTenant.bind(session);
    // Nothing of another shop is on a register never enrolled: it says it is fetching, not wiping.
    session.switchTenant = async (...args) => {
      seen.push(`wipe: ${flow.progressLabel()}`);
      return switchTenant(...args);
    };
    pull = async (onProgress) => {
      seen.push(flow.progressLabel());
      onProgress?.({ entity: 'kala', index: 5, total: 12 });
      seen.push(`${flow.progressPercent()} ${flow.progressLabel()}`);
    };
    await flow.activate();

    expect(requests).toEqual([{ code: CODE, appVersion: '1.0.0', serverUrl: 'https://shop.example:8443' }]);
    expect(calls).toEqual(['exclusive', 'pull', 'reload']);
    expect(flow.pendingSwitch()).toBeNull();
    expect(seen).toEqual([`wipe: ${FIRST_PULL_LABEL}`, FIRST_PULL_LABEL, '50 در حال دریافت کالاها (۶/۱۲)']);
    const meta = await store.getMeta();
    expect([meta.serverUrl, meta.deviceToken, meta.dastgah?.id, meta.company?.id]).toEqual([
      'https://shop.example:8443',
      'new-token',
      '77',
      '2',
    ]);
  });

  it('re-activating the same device keeps the unsent rows, clears deactivated, pulls and opens the login page', async () => {
    await enrolOld();
    await session.markDeactivated();
    await addUnsent(2);
    answer = { token: 'renewed', dastgah: oldDevice, company: oldCompany };
    const flow = makeFlow();
    fill(flow, 'https://old.example/');
    await flow.activate();

    expect(calls).toEqual(['pull', 'navigate /login']);
    expect([flow.busy(), session.deactivated(), session.deviceToken()]).toEqual([false, false, 'renewed']);
    expect(await store.countUnsentOutbox()).toBe(2);
  });

  it('an address that is no plain http(s) address is refused in Persian, asking nothing; typing clears it', async () => {
    const flow = makeFlow();
    fill(flow, 'pos.example.com');
    await flow.activate();
    expect([flow.error(), flow.busy(), requests]).toEqual([SERVER_URL_INVALID, false, []]);
    flow.typeServerUrl('https://pos.example.com');
    expect(flow.error()).toBeNull();
  });

  it.each([
    ['the same device at a new address', oldDevice, oldCompany],
    ['another shop at a new address', newDevice, newCompany],
  ])('re-activating %s never pairs the old token with the new address', async (_name, dastgah, company) => {
    await enrolOld();
    answer = { token: 'new-token', dastgah, company };
    const seen = new Set<string>();
    const look = async () => {
      const meta = await store.getMeta();
      seen.add(`${meta.serverUrl} ${meta.deviceToken}`);
      seen.add(`${session.serverUrl()} ${session.deviceToken()}`);
    };
    for (const write of ['setMeta', 'clearAll'] as const) {
      const original = store[write].bind(store) as (...args: unknown[]) => Promise<unknown>;
      vi.spyOn(store, write).mockImplementation(async (...args: unknown[]) => {
        await look();
        const result = await original(...args);
        await look();
        return result as never;
      });
    }
    const flow = makeFlow();
    fill(flow, 'https://moved.example');
    await flow.activate();
    expect(seen.has('https://moved.example old-token')).toBe(false);
    expect(seen.has('https://moved.example new-token')).toBe(true);
  });

  it('a refused code shows the server message and stores nothing, the typed address included', async () => {
    await enrolOld();
    answer = { status: 404, error: { message: 'کد فعالسازی نامعتبر است.' } };
    const flow = makeFlow();
    fill(flow, 'https://other.example');
    await flow.activate();

    expect([flow.error(), flow.busy()]).toEqual(['کد فعالسازی نامعتبر است.', false]);
    const meta = await store.getMeta();
    expect([meta.serverUrl, meta.deviceToken, session.serverUrl()]).toEqual(['https://old.example', 'old-token', 'https://old.example']);

    answer = { status: 0, error: new Error('offline') };
    await flow.activate();
    expect(flow.error()).toBe(ACTIVATION_FAILED);
    expect(calls).toEqual([]);
  });

  it('another shop\'s code is refused while a card charge is paid and unused, before any question; once closed it switches', async () => {
    await enrolOld();
    await addUnsent(1);
    const id = await store.saveCardTxn(makeCardTxn({ status: 'approved', amount: '2500000' }));
    const flow = makeFlow();
    fill(flow, 'https://new.example');
    await flow.activate();

    expect([flow.error(), flow.busy(), flow.pendingSwitch(), calls]).toEqual([
      cardChargesSwitchBlocker({ count: 1, total: '2500000' }),
      false,
      null,
      [],
    ]);
    expect(flow.error()).toBe(
      '۱ پرداخت کارتی به مبلغ ۲,۵۰۰,۰۰۰ ریال روی این صندوق هنوز تعیین تکلیف نشده است. پیش از فعالسازی برای صندوق یا شرکت دیگر، وارد صندوق شوید و در «تنظیمات»، فهرست «پرداختهای نیازمند بررسی»، تکلیفشان را روشن کنید.',
    );
    const meta = await store.getMeta();
    expect([meta.serverUrl, meta.deviceToken, (await store.allCardTxn()).length]).toEqual(['https://old.example', 'old-token', 1]);

    // Settled in the review list; a new charge of the same register shows up while the question is open.
    await store.updateCardTxn(id, { status: 'used', saleClientUuid: 'dismissed' });
    await flow.activate();
    expect(flow.pendingSwitch()?.unsent).toBe(1);
    await store.saveCardTxn(makeCardTxn({ status: 'uncertain', amount: '90000' }));
    await flow.confirmSwitch();
    expect([flow.error(), flow.busy(), calls]).toEqual([cardChargesSwitchBlocker({ count: 1, total: '90000' }), false, ['exclusive']]);
    expect((await store.getMeta()).deviceToken).toBe('old-token');

    const [open] = await store.cardTxnByStatus(['uncertain']);
    await store.updateCardTxn(open.id!, { status: 'resolvedNotPaid' });
    await flow.activate();
    await flow.confirmSwitch();
    expect([flow.error(), (await store.getMeta()).deviceToken, await store.allCardTxn()]).toEqual([null, 'new-token', []]);
    expect(calls.slice(-3)).toEqual(['exclusive', 'pull', 'reload']);
  });

  describe('with three unsent rows of another shop', () => {
    beforeEach(async () => {
      await enrolOld();
      await store.setMeta({ printerName: 'XP-80', fontScale: 115 });
      await addUnsent(3);
    });

    it('asks first, and cancelling leaves the address and every row in place', async () => {
      const flow = makeFlow();
      fill(flow, 'https://new.example');
      await flow.activate();

      expect(flow.busy()).toBe(true);
      expect(flow.pendingSwitch()?.unsent).toBe(3);
      expect(flow.switchMessage()).toBe(
        'این کد متعلق به «صندوق جدید» از شرکت «شرکت نو» است، اما روی این دستگاه ۳ رکورد ارسالنشده از «صندوق ۱» شرکت «فروشگاه قدیم» مانده است.',
      );
      expect(calls).toEqual([]);

      flow.cancelSwitch();
      expect([flow.pendingSwitch(), flow.busy(), flow.error()]).toEqual([null, false, ACTIVATION_CANCELLED]);
      const meta = await store.getMeta();
      expect([meta.serverUrl, meta.deviceToken, meta.company?.id]).toEqual(['https://old.example', 'old-token', '1']);
      expect(await store.countUnsentOutbox()).toBe(3);
    });

    it('confirming empties the database, keeps the machine settings, switches under the lock and reloads', async () => {
      const flow = makeFlow();
      fill(flow, 'https://new.example');
      await flow.activate();
      const wipingSeen: string[] = [];
      const switchTenant = session.switchTenant.bind(session);
      session.switchTenant = async (...args) => {
        wipingSeen.push(flow.progressLabel());
        return switchTenant(...args);
      };
      pull = async () => {
        wipingSeen.push(`${flow.wiping()} ${flow.progressPercent()}`);
      };
      await flow.confirmSwitch();

      expect(calls).toEqual(['exclusive', 'pull', 'reload']);
      expect(wipingSeen).toEqual([WIPING_LABEL, 'false 0']);
      expect(await store.countUnsentOutbox()).toBe(0);
      expect(await store.allSales()).toEqual([]);
      expect(await store.nextCounter('faktor')).toBe(1);
      const meta = await store.getMeta();
      expect([meta.serverUrl, meta.deviceToken, meta.company?.id, meta.printerName, meta.fontScale]).toEqual([
        'https://new.example',
        'new-token',
        '2',
        'XP-80',
        115,
      ]);
    });

    it('a failed wipe shows the fixed sentence and activates nothing', async () => {
      const flow = makeFlow();
      fill(flow, 'https://new.example');
      await flow.activate();
      session.switchTenant = async () => {
        throw new Error('disk');
      };
      await flow.confirmSwitch();

      expect([flow.error(), flow.busy(), flow.wiping()]).toEqual([ACTIVATION_FAILED, false, false]);
      expect(calls).toEqual(['exclusive']);
      const meta = await store.getMeta();
      expect([meta.serverUrl, meta.deviceToken]).toEqual(['https://old.example', 'old-token']);
    });
  });

  it('shows the wiping text at 0 before the pull reports, and other entities by name', () => {
    const flow = makeFlow();
    flow.wiping.set(true);
    expect([flow.progressLabel(), flow.progressPercent()]).toEqual([WIPING_LABEL, 0]);
    flow.wiping.set(false);
    flow.progress.set({ entity: 'raveshPardakht', index: 11, total: 12 });
    expect([flow.progressLabel(), flow.progressPercent()]).toEqual(['در حال دریافت raveshPardakht (۱۲/۱۲)', 100]);
  });
});
