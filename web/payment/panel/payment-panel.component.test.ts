import { Component, signal, viewChild } from '@angular/core';
import { TestBed, type ComponentFixture } from '@angular/core/testing';

import type { Totals } from '../../sale-core';
import type { PosDevice } from '../../store';
import { PAYMENT_SHORTCUT_KEYS } from './cash-received-key';
import { PaymentPanelComponent } from './payment-panel.component';

function totals(mablaghKol: string, extra: Partial<Totals> = {}): Totals {
  return {
    lineTotals: [
      { gross: '1200000', net: '1000000', taxBase: '1000000', tax: '0', total: '1000000' },
    ],
    mablaghKolBedoneTakhfif: '1200000',
    maliat: '0',
    mablaghKol,
    headerTakhfifValid: true,
    roundingAmount: '0',
    effectiveTakhfifKol: '0',
    ...extra,
  };
}

@Component({
  imports: [PaymentPanelComponent],
  template: `
    <app-payment-panel
      [totals]="totals()"
      [headerDiscount]="headerDiscount()"
      [baMaliat]="baMaliat()"
      [posDevices]="posDevices"
      [naghdSari]="['100000', '500000']"
      [hasRealCustomer]="true"
      [headerDiscountRefusal]="refusal()"
      (headerDiscountChange)="headerDiscount.set($event)"
      (headerDiscountRefused)="refusal.set($event)"
      (submitRequested)="submits = submits + 1"
      (nasieAmountChange)="nasie.push($event)"
    />
  `,
})
class Page {
  readonly totals = signal(totals('380000'));
  readonly headerDiscount = signal('0');
  /** The cart's refusal of the header discount last typed. */
  readonly refusal = signal<string | null>(null);
  readonly baMaliat = signal(false);
  readonly panel = viewChild.required(PaymentPanelComponent);
  posDevices: PosDevice[] = [{ id: 't1', name: 'ملت' }];
  submits = 0;
  nasie: string[] = [];
}

describe('PaymentPanelComponent', () => {
  let fixture: ComponentFixture<Page>;
  let el: HTMLElement;

  beforeEach(async () => {
    TestBed.configureTestingModule({
      providers: [{ provide: PAYMENT_SHORTCUT_KEYS, useValue: { keyFor: () => 'F9' } }],
    });
    fixture = TestBed.createComponent(Page);
    el = fixture.nativeElement;
    document.body.append(el);
    await fixture.whenStable();
  });

  afterEach(() => el.remove());

  const $ = <T extends Element = HTMLElement>(selector: string) => el.querySelector<T>(selector);
  const texts = (selector: string) =>
    [...el.querySelectorAll(selector)].map((node) => node.textContent?.trim());

  function type(field: HTMLInputElement, text: string): void {
    field.value = text;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  }

  it('moves the focus to the header discount, the cash received and a new row, selecting the amount', async () => {
    const panel = fixture.componentInstance.panel();
    panel.focusDiscount();
    expect(document.activeElement?.id).toBe('pay-takhfif-kol');
    panel.focusCashReceived();
    expect(document.activeElement?.id).toBe('pay-vajh-daryafti');
    expect(document.activeElement?.hasAttribute('data-vajh-daryafti')).toBe(true);
    panel.toggleMethod('pos');
    await fixture.whenStable();
    const amount = $<HTMLInputElement>('[data-payment-amount="pos"]')!;
    expect(document.activeElement).toBe(amount);
    expect([amount.value, amount.selectionStart, amount.selectionEnd]).toEqual(['۳۸۰,۰۰۰', 0, 7]);
    expect($<HTMLSelectElement>('.terminal')!.value).toBe('t1');
  });

  it('shows the change and the shortfall of the cash received against the cash row', async () => {
    $<HTMLButtonElement>('[data-method="naghd"]')!.click();
    const cash = $<HTMLInputElement>('#pay-vajh-daryafti')!;
    type(cash, '۵۰۰,۰۰۰');
    await fixture.whenStable();
    expect(texts('.pool')).toEqual(['بقیهٔ پول:۱۲۰,۰۰۰']);
    expect($('.pool')!.classList.contains('short')).toBe(false);
    expect(fixture.componentInstance.panel().getChangeDue()).toBe('120000');
    type(cash, '300000');
    await fixture.whenStable();
    expect(texts('.pool')).toEqual(['کم داده:۸۰,۰۰۰']);
    expect($('.pool')!.classList.contains('short')).toBe(true);
    // No change is worked out from the figure before a refused one.
    type(cash, '۳۰۰٫۵');
    await fixture.whenStable();
    expect([texts('.cash-error'), texts('.pool')]).toEqual([['«وجه نقد دریافتی از مشتری» باید عدد صحیح باشد؛ ممیز پذیرفته نمیشود.'], []]);
  });

  it('adds one note per quick-cash press and submits on Enter in the cash field', async () => {
    const [hundred] = [...el.querySelectorAll<HTMLButtonElement>('.quick-cash button')];
    expect(texts('.quick-cash button')).toEqual(['۱۰۰,۰۰۰', '۵۰۰,۰۰۰']);
    hundred.click();
    hundred.click();
    await fixture.whenStable();
    const cash = $<HTMLInputElement>('#pay-vajh-daryafti')!;
    expect(cash.value).toBe('۲۰۰,۰۰۰');
    expect($('.cash label')!.textContent).toContain('وجه نقد دریافتی از مشتری (F9)');
    cash.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    expect(fixture.componentInstance.submits).toBe(1);
  });

  it('keeps the amount field canonical, refuses a figure it cannot take by name and reports the credit row', async () => {
    fixture.componentInstance.panel().toggleMethod('nasie');
    await fixture.whenStable();
    const amount = $<HTMLInputElement>('[data-payment-amount="nasie"]')!;
    type(amount, '۰۰۱۲');
    await fixture.whenStable();
    expect(amount.value).toBe('۱۲');
    expect(texts('.balance')).toEqual(['باقیمانده۳۷۹,۹۸۸']);
    // A pasted decimal point stays as typed beside its refusal; the row keeps 12.
    type(amount, '12.5');
    const cash = $<HTMLInputElement>('#pay-vajh-daryafti')!;
    type(cash, '1234567890123456');
    await fixture.whenStable();
    expect([amount.value, cash.value]).toEqual(['12.5', '۱,۲۳۴,۵۶۷,۸۹۰,۱۲۳,۴۵۶']);
    expect(texts('[role=alert]:is(.amount-error, .cash-error)')).toEqual([
      '«مبلغ نسیه / طرف حساب» باید عدد صحیح باشد؛ ممیز پذیرفته نمیشود.',
      '«وجه نقد دریافتی از مشتری» بیش از ۱۵ رقم است؛ عدد را دوباره وارد کنید.',
    ]);
    expect(texts('.balance')).toEqual(['باقیمانده۳۷۹,۹۸۸']);
    $<HTMLButtonElement>('.pay-row .remove')!.click();
    await fixture.whenStable();
    expect(fixture.componentInstance.nasie).toEqual(['380000', '12', '0']);
    expect(el.querySelectorAll('.pay-row').length).toBe(0);
  });

  it('shows the totals, no payable under a header discount above it, and sends the header discount as digits', async () => {
    fixture.componentInstance.totals.set(
      totals('380000', { roundingAmount: '500', headerTakhfifValid: false }),
    );
    await fixture.whenStable();
    expect(texts('.totals .line')).toEqual([
      'جمع کالاها۱,۲۰۰,۰۰۰',
      'تخفیف ردیفها۲۰۰,۰۰۰',
      'تخفیف کل فاکتور',
      'گرد کردن−۵۰۰',
      'قابل پرداخت—',
    ]);
    expect(texts('.field-error')).toEqual(['تخفیف کل از جمع قابلتخفیف ردیفها بیشتر است']);
    type($<HTMLInputElement>('#pay-takhfif-kol')!, '۰۵۰,۰۰۰');
    expect(fixture.componentInstance.headerDiscount()).toBe('50000');
    await fixture.whenStable();
    // A pasted decimal point is refused by the field's name; the cart keeps the discount before.
    type($<HTMLInputElement>('#pay-takhfif-kol')!, '12.5');
    await fixture.whenStable();
    expect(texts('.header-discount-error')).toEqual(['«تخفیف کل فاکتور» باید عدد صحیح باشد؛ ممیز پذیرفته نمیشود.']);
    expect([fixture.componentInstance.headerDiscount(), $<HTMLInputElement>('#pay-takhfif-kol')!.value]).toEqual(['50000', '12.5']);
    expect(fixture.componentInstance.refusal()).toBe(texts('.header-discount-error')[0]);
    // The cart emptied (or another loaded) drops the refusal: the field shows the cart's discount again.
    fixture.componentInstance.headerDiscount.set('0');
    fixture.componentInstance.refusal.set(null);
    await fixture.whenStable();
    expect([texts('.header-discount-error'), $<HTMLInputElement>('#pay-takhfif-kol')!.value]).toEqual([[], '۰']);
  });

  it('on a device that charges tax, shows the tax between the discounts and the payable, so the lines add up', async () => {
    fixture.componentInstance.baMaliat.set(true);
    fixture.componentInstance.totals.set(totals('1089500', { roundingAmount: '500', maliat: '90000' }));
    await fixture.whenStable();
    // Below the discounts, as the sum runs: 1,200,000 − 200,000 − 500 + 90,000.
    expect(texts('.totals .line').slice(-3)).toEqual(['گرد کردن−۵۰۰', 'مالیات/عوارض۹۰,۰۰۰', 'قابل پرداخت۱,۰۸۹,۵۰۰']);
  });
});
