import { Component, signal } from '@angular/core';
import { TestBed, type ComponentFixture } from '@angular/core/testing';

import { OVERLAY_HISTORY_HOST } from '../../../ui/overlay-back-stack';
import type { Customer } from '../../../store';
import { makeCustomer } from '../../../store/testing/fixtures';
import { filterCustomers, type CustomerPick, type NewCustomerRequest } from './customer-choice';
import { CustomerPickerDialogComponent } from './customer-picker-dialog';

// Real key presses need a real browser; the rest runs under jsdom as well.
const inBrowser = !navigator.userAgent.includes('jsdom');

const PARTIES: Customer[] = [
  makeCustomer('101', { code: '101', name: 'علی رضایی', mobile: '09121234567' }),
  makeCustomer('103', { code: '103', name: 'زهرا احمدی', mobile: '09351112233' }),
  makeCustomer('201', { code: 'AB-7', name: 'Parsa Trading', mobile: null as never }),
  makeCustomer('local-1', { id: null, code: null, name: 'مریم تازه', mobile: '09120000000', isLocalOnly: true }),
];

describe('filterCustomers', () => {
  it.each([
    ['an empty query lists all, in order', '  ', ['101', '103', '201', 'local-1']],
    ['Persian digits find an ASCII mobile', '۰۹۳۵', ['103']],
    ['Arabic-Indic digits too', '٠٩١٢١', ['101']],
    ['a name, whatever its case', 'parsa', ['201']],
    ['a code, whatever its case', ' ab-7 ', ['201']],
    ['a part of a name', 'احمد', ['103']],
    ['nothing', 'xyz', []],
  ])('%s', (_, query, ids) => {
    expect(filterCustomers(PARTIES, query).map((c) => c.clientUuid)).toEqual(ids);
  });
});

@Component({
  imports: [CustomerPickerDialogComponent],
  template: `
    <app-customer-picker-dialog
      [customers]="customers()"
      [defaultLabel]="defaultLabel()"
      defaultCustomerId="100"
      [selectedCustomerId]="selectedId()"
      [selectedClientUuid]="selectedUuid()"
      [createError]="createError()"
      (picked)="picked.push($event)"
      (createLocalCustomer)="created.push($event)"
      (close)="closed = closed + 1"
    />
  `,
})
class Page {
  customers = signal<Customer[]>(PARTIES);
  defaultLabel = signal('مشتری عمومی');
  selectedId = signal<string | null>('103');
  selectedUuid = signal<string | null>(null);
  createError = signal<string | null>(null);
  picked: CustomerPick[] = [];
  created: NewCustomerRequest[] = [];
  closed = 0;
}

describe('CustomerPickerDialogComponent', () => {
  let fixture: ComponentFixture<Page>;
  let el: HTMLElement;
  let page: Page;

  beforeEach(async () => {
    // The dialog's place on the back stack is not under test here: the window's own history would
    // carry one test's step back into the next.
    TestBed.configureTestingModule({ providers: [{ provide: OVERLAY_HISTORY_HOST, useValue: null }] });
    fixture = TestBed.createComponent(Page);
    el = fixture.nativeElement;
    page = fixture.componentInstance;
    document.body.append(el);
    await fixture.whenStable();
  });
  afterEach(() => el.remove());

  const $ = <T extends Element = HTMLElement>(selector: string) => el.querySelector<T>(selector)!;
  const text = (node: Element | null) => node?.textContent?.replace(/\s+/g, ' ').trim();
  const cells = (row: Element) => [...row.querySelectorAll('.avatar, strong, small > *, small:not(:has(*)), .pos-badge, button')].map(text);
  const rows = () => [...el.querySelectorAll('[data-customer]')].map((row) => cells(row).join(' | '));

  async function type(input: HTMLInputElement, value: string): Promise<void> {
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
    await fixture.whenStable();
  }

  async function openForm(): Promise<void> {
    $<HTMLButtonElement>('.toggle').click();
    await fixture.whenStable();
  }

  it('opens with the search focused, listing every party with its details', () => {
    expect(document.activeElement).toBe($('input[aria-label="جستجوی مشتری"]'));
    expect(text($('.list-head'))).toBe('مشتریان ۴ نتیجه');
    expect(rows()).toEqual([
      'ع | علی رضایی | ۰۹۱۲۱۲۳۴۵۶۷ | ، کد ۱۰۱ | انتخاب',
      'ز | زهرا احمدی | ۰۹۳۵۱۱۱۲۲۳۳ | ، کد ۱۰۳ | انتخابشده',
      'P | Parsa Trading |  | ، کد AB-۷ | انتخاب',
      'م | مریم تازه | ۰۹۱۲۰۰۰۰۰۰۰ | محلی | انتخاب',
    ]);
    expect(cells($('[data-guest]'))).toEqual(['◉', 'مشتری مهمان', 'ادامهٔ فروش بدون انتخاب مشتری جدید', 'انتخاب']);
  });

  it('marks the party known only here by its clientUuid, and names another guest label as given', async () => {
    page.selectedId.set(null);
    page.selectedUuid.set('local-1');
    page.defaultLabel.set('بدون انتخاب');
    await fixture.whenStable();
    expect(rows().filter((row) => row.endsWith('انتخابشده'))).toEqual(['م | مریم تازه | ۰۹۱۲۰۰۰۰۰۰۰ | محلی | انتخابشده']);
    expect(text($('[data-guest] strong'))).toBe('بدون انتخاب');
  });

  it('a query in Persian digits finds the ASCII mobile; the empty texts follow the query', async () => {
    const search = $<HTMLInputElement>('input[type="search"]');
    await type(search, ' ۰۹۳۵۱ ');
    expect(rows()).toEqual(['ز | زهرا احمدی | ۰۹۳۵۱۱۱۲۲۳۳ | ، کد ۱۰۳ | انتخابشده']);
    expect(text($('.count'))).toBe('۱ نتیجه');

    await type(search, 'نیست');
    expect(cells($('[data-empty]'))).toEqual(['مشتری پیدا نشد', 'میتوانید مشتری جدید اضافه کنید یا با مشتری مهمان ادامه دهید.']);
    await type(search, '');
    page.customers.set([]);
    await fixture.whenStable();
    expect(text($('[data-empty] strong'))).toBe('هنوز مشتری ثبت نشده است');
  });

  it('the guest row gives the default party; a party row its id, or its clientUuid when it has none', () => {
    $<HTMLButtonElement>('[data-guest] button').click();
    const buttons = [...el.querySelectorAll<HTMLButtonElement>('[data-customer] button')];
    buttons[0].click();
    buttons[3].click();
    expect(page.picked).toEqual([
      { id: '100', clientUuid: null, label: 'مشتری عمومی' },
      { id: '101', clientUuid: null, label: 'علی رضایی' },
      { id: null, clientUuid: 'local-1', label: 'مریم تازه' },
    ]);
  });

  it('closes on Escape, the backdrop, × and the cancel button; not on a click inside', () => {
    $('h2').click();
    expect(page.closed).toBe(0);
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    $('.backdrop').click();
    $<HTMLButtonElement>('button[aria-label="بستن انتخاب مشتری"]').click();
    $<HTMLButtonElement>('.cancel').click();
    expect(page.closed).toBe(4);
  });

  it('the form sends only a mobile of exactly 11 digits, trimmed and in ASCII digits', async () => {
    expect([text($('.toggle span')), text($('.toggle small'))]).toEqual(['+ افزودن مشتری جدید', 'نام و شماره موبایل']);
    await openForm();
    expect(text($('.toggle small'))).toBe('بستن فرم');
    const [name, mobile] = [$<HTMLInputElement>('input[name="name"]'), $<HTMLInputElement>('input[name="mobile"]')];
    const submit = $<HTMLButtonElement>('form button[type="submit"]');
    expect(submit.disabled).toBe(true);
    await type(name, ' مریم ');
    await type(mobile, '   ');
    expect(submit.disabled).toBe(true);

    await type(mobile, '0912123456');
    submit.click();
    await fixture.whenStable();
    expect(text($('.error'))).toBe('موبایل باید دقیقاً ۱۱ رقم باشد.');
    expect(page.created).toEqual([]);

    await type(mobile, '۰۹۱۲۱۲۳۴۵۶۷ ');
    submit.click();
    await fixture.whenStable();
    expect(el.querySelector('.error')).toBeNull();
    expect(page.created).toEqual([{ name: 'مریم', mobile: '09121234567' }]);
  });

  it('a failed creation shows the page\'s reason with the typed values kept', async () => {
    await openForm();
    await type($<HTMLInputElement>('input[name="name"]'), 'مریم');
    await type($<HTMLInputElement>('input[name="mobile"]'), '09121234567');
    $<HTMLButtonElement>('form button[type="submit"]').click();
    page.createError.set('ثبت نشد');
    await fixture.whenStable();
    expect(text($('.error'))).toBe('ثبت نشد');
    expect([$<HTMLInputElement>('input[name="name"]').value, $<HTMLInputElement>('input[name="mobile"]').value]).toEqual([
      'مریم',
      '09121234567',
    ]);
  });

  describe.runIf(inBrowser)('keys', () => {
    it('Tab and Shift+Tab stay inside the dialog', async () => {
      const { userEvent } = await import('vitest/browser');
      const close = $<HTMLButtonElement>('button[aria-label="بستن انتخاب مشتری"]');
      const cancel = $<HTMLButtonElement>('.cancel');
      cancel.focus();
      await userEvent.keyboard('{Tab}');
      expect(document.activeElement).toBe(close);
      await userEvent.keyboard('{Shift>}{Tab}{/Shift}');
      expect(document.activeElement).toBe(cancel);
    });

    it('Escape from the search box closes the picker once', async () => {
      const { userEvent } = await import('vitest/browser');
      await userEvent.keyboard('{Escape}');
      expect(page.closed).toBe(1);
    });
  });
});
