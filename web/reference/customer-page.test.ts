import { provideHttpClient } from '@angular/common/http';
import { TestBed } from '@angular/core/testing';

import { untilShown } from '../ui/testing/until-shown';
import { POS_STORE } from '../store';
import { makeCustomer, useTestStore } from '../store/testing/fixtures';
import { OutboxService, SyncService } from '../sync';
import { CREATE_FAILED, CustomerBook, FIRST_PARTIES, NAME_REQUIRED } from './customer-book';
import { CustomerPage } from './customer-page';

describe('CustomerPage', () => {
  const store = useTestStore();
  let failNext: boolean;

  beforeEach(() => {
    failNext = false;
    TestBed.configureTestingModule({
      providers: [
        provideHttpClient(),
        { provide: POS_STORE, useFactory: store },
        {
          provide: SyncService,
          useFactory: () => {
            const outbox = TestBed.inject(OutboxService);
            return {
              createLocalCustomer: (typed: { name: string; mobile: string }) =>
                failNext ? Promise.reject(new Error('disk full')) : outbox.createLocalCustomer(typed),
            };
          },
        },
      ],
    });
  });
  afterEach(() => TestBed.resetTestingModule());

  async function render() {
    const fixture = TestBed.createComponent(CustomerPage);
    const root = fixture.nativeElement as HTMLElement;
    const until = (check: () => void) => untilShown(fixture, check);
    const text = (el: Element | null | undefined) => el?.textContent?.replace(/\s+/g, ' ').trim();
    const rows = () =>
      [...root.querySelectorAll('.row')].map((row) =>
        [...row.querySelectorAll('.avatar, .name, .code, .mobile, .pos-badge')].map((e) => text(e)).join(' | '),
      );
    const type = (name: string, value: string) => {
      const field = root.querySelector<HTMLInputElement>(`input[name=${name}]`)!;
      field.value = value;
      field.dispatchEvent(new Event('input'));
    };
    const field = (name: string) => root.querySelector<HTMLInputElement>(`input[name=${name}]`)?.value;
    const toggle = () => root.querySelector<HTMLButtonElement>('.toolbar button')!;
    const submit = async () => {
      root.querySelector<HTMLButtonElement>('.customer-form button[type=submit]')!.click();
      await fixture.whenStable();
    };
    const error = () => text(root.querySelector('.customer-form .field-error'));
    const metric = () => text(root.querySelector('.heading-metric strong'));
    return { root, until, rows, type, field, toggle, submit, error, metric };
  }

  it('finds a party by its name or code in any case and by its mobile in any digits; the header counts all', async () => {
    await store().putCustomer([
      makeCustomer('a', { name: 'Pars Novin', code: 'PN-7', mobile: '02188776655' }),
      makeCustomer('b', { name: 'علی رضایی', code: '101', mobile: '09121234567' }),
    ]);
    const { until, rows, type, metric, root } = await render();
    await until(() => expect(rows()).toHaveLength(2));
    expect(rows()).toEqual([
      'P | Pars Novin | کد مشتری PN-۷ | ۰۲۱۸۸۷۷۶۶۵۵',
      'ع | علی رضایی | کد مشتری ۱۰۱ | ۰۹۱۲۱۲۳۴۵۶۷',
    ]);
    const cases: [string, string[]][] = [
      [' pars ', ['Pars Novin']],
      ['pn-', ['Pars Novin']],
      ['۰۹۱۲', ['علی رضایی']],
      ['101', ['علی رضایی']],
      ['علی', ['علی رضایی']],
      ['', ['Pars Novin', 'علی رضایی']],
    ];
    for (const [query, names] of cases) {
      type('customerSearch', query);
      await until(() => expect([query, rows().map((r) => r.split(' | ')[1])]).toEqual([query, names]));
      expect(metric()).toBe('۲');
    }
    type('customerSearch', 'هیچ');
    await until(() => expect(root.querySelector('.empty')?.textContent).toBe('طرف حسابی یافت نشد'));
  });

  it('shows the first parties while the rest are read, and neither counts nor says none was found before all are', async () => {
    const parties = Array.from({ length: FIRST_PARTIES + 5 }, (_, i) => makeCustomer(`c${String(i).padStart(3, '0')}`, { name: `مشتری ${i}` }));
    await store().putCustomer(parties);
    let releaseAll!: () => void;
    const held = new Promise<void>((resolve) => (releaseAll = resolve));
    const readAll = store().allCustomer.bind(store());
    vi.spyOn(store(), 'allCustomer').mockImplementation(async () => (await held, readAll()));
    const { until, rows, type, metric, root } = await render();
    await until(() => expect(rows().length).toBeGreaterThan(0));
    expect([rows()[0].split(' | ')[1], metric()]).toEqual(['مشتری 0', '…']);

    type('customerSearch', 'مشتری 44');
    await until(() => expect(root.querySelector('.empty')?.textContent).toBe('در حال خواندن همهٔ طرف حسابها…'));
    releaseAll();
    await until(() => expect(rows().map((r) => r.split(' | ')[1])).toEqual(['مشتری 44']));
    expect(metric()).toBe('۴۵');
  });

  it('refuses a blank name and a mobile of other than 11 digits, keeping what was typed in ASCII digits', async () => {
    const { until, type, field, toggle, submit, error, rows } = await render();
    await until(() => expect(toggle().textContent?.trim()).toBe('+ طرف حساب جدید'));
    toggle().click();
    await until(() => expect(toggle().textContent?.trim()).toBe('انصراف'));

    type('newName', '  ');
    type('newMobile', '۰۹۱۲۰۰۰۱۱۱۱');
    await submit();
    expect([error(), field('newMobile')]).toEqual([NAME_REQUIRED, '09120001111']);

    type('newName', 'نرگس');
    type('newMobile', '۰۹۱۲۰۰۰۱۱۱');
    await submit();
    expect([error(), field('newName'), field('newMobile')]).toEqual(['موبایل باید دقیقاً ۱۱ رقم باشد.', 'نرگس', '0912000111']);
    expect(await store().allCustomer()).toEqual([]);
    expect(rows()).toEqual([]);
  });

  it('stores a new party with its mobile in ASCII, closes the form and lists it once however often it is added', async () => {
    await store().putCustomer([makeCustomer('a', { name: 'علی رضایی', code: '101', mobile: '09121234567' })]);
    const { until, type, toggle, submit, rows, root, metric, error, field } = await render();
    await until(() => expect(rows()).toHaveLength(1));

    toggle().click();
    await until(() => expect(root.querySelector('.customer-form')).not.toBeNull());
    type('newName', 'نرگس');
    type('newMobile', '۰۹۳۵۱۲۳۴۵۶۷');
    await submit();
    await until(() => expect(rows()).toHaveLength(2));
    expect(rows().find((r) => r.includes('نرگس'))).toBe('ن | نرگس | کد مشتری — | ۰۹۳۵۱۲۳۴۵۶۷ | در انتظار ارسال');
    expect(root.querySelector('.customer-form')).toBeNull();
    expect(metric()).toBe('۲');
    expect((await store().allCustomer()).map((c) => c.mobile).sort()).toEqual(['09121234567', '09351234567']);

    for (const mobile of ['09121234567', '۰۹۳۵۱۲۳۴۵۶۷']) {
      toggle().click();
      await until(() => expect([field('newName'), field('newMobile')]).toEqual(['', '']));
      type('newName', 'نام دیگر');
      type('newMobile', mobile);
      await submit();
      await until(() => expect(root.querySelector('.customer-form')).toBeNull());
      expect(rows()).toHaveLength(2);
    }

    failNext = true;
    toggle().click();
    await until(() => expect(root.querySelector('.customer-form')).not.toBeNull());
    type('newName', 'پویا');
    type('newMobile', '09190000000');
    await submit();
    await until(() => expect(error()).toBe(CREATE_FAILED));
    expect([field('newName'), field('newMobile'), rows().length]).toEqual(['پویا', '09190000000', 2]);
  });
});

describe('CustomerBook', () => {
  it('builds its search index once per list, never on a key press; an empty search is the list itself', async () => {
    const parties = Array.from({ length: 30 }, (_, i) => makeCustomer(`c${i}`, { name: `مشتری ${i}`, mobile: `0912000${String(i).padStart(4, '0')}` }));
    let stored = parties;
    const book = new CustomerBook({
      firstCustomers: async (limit) => stored.slice(0, limit),
      allCustomer: async () => stored,
      createLocalCustomer: async (typed) => {
        const made = makeCustomer('new', { ...typed, isLocalOnly: true });
        stored = [...stored, made];
        return made;
      },
    });
    await book.load();
    expect(book.shown()).toBe(parties);
    const built = book.indexBuilds;
    for (const text of ['م', 'مشتری 2', '۰۰۲۹', 'zzz', '']) {
      book.query.set(text);
      book.shown();
    }
    expect(book.indexBuilds).toBe(built);
    expect(book.shown()).toBe(parties);

    book.name.set('نرگس');
    book.mobile.set('09351234567');
    await book.createNew();
    book.query.set('0935');
    expect(book.shown().map((c) => c.name)).toEqual(['نرگس']);
    expect(book.indexBuilds).toBe(built + 1);
  });

  it('shows the first parties from a bounded read, and a search finds a party past them once the rest are read', async () => {
    const parties = Array.from({ length: FIRST_PARTIES + 20 }, (_, i) => makeCustomer(`c${String(i).padStart(3, '0')}`, { name: `مشتری ${i}` }));
    const asked: number[] = [];
    let releaseAll!: () => void;
    const book = new CustomerBook({
      firstCustomers: async (limit) => (asked.push(limit), parties.slice(0, limit)),
      allCustomer: () => new Promise((resolve) => (releaseAll = () => resolve(parties))),
      createLocalCustomer: () => Promise.reject(new Error('not here')),
    });
    const loading = book.load();
    await vi.waitFor(() => expect(book.loaded()).toBe(true));
    expect([asked, book.shown(), book.complete()]).toEqual([[FIRST_PARTIES], parties.slice(0, FIRST_PARTIES), false]);

    const last = `مشتری ${parties.length - 1}`;
    book.query.set(last);
    expect(book.shown()).toEqual([]);
    book.query.set('مشتری 5');
    const readSoFar = book.shown().map((c) => c.name);

    releaseAll();
    await loading;
    expect(book.complete()).toBe(true);
    // What was listed before is where the full answer begins.
    expect(book.shown().map((c) => c.name).slice(0, readSoFar.length)).toEqual(readSoFar);
    expect(book.shown().length).toBeGreaterThan(readSoFar.length);
    book.query.set(last);
    expect(book.shown().map((c) => c.name)).toEqual([last]);
  });
});
