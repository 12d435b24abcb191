import { Component } from '@angular/core';
import { TestBed, type ComponentFixture } from '@angular/core/testing';

import type { PosDevice } from '../../store';
import { PaymentDialogComponent } from './payment-dialog.component';
import type { DialogPayment } from './payment-dialog.model';

// Real key presses need a real browser; the rest runs under jsdom as well.
const inBrowser = !navigator.userAgent.includes('jsdom');

@Component({
  imports: [PaymentDialogComponent],
  template: `
    <app-payment-dialog
      mablaghKol="1000000"
      [posDevices]="posDevices"
      [hasRealCustomer]="false"
      (confirmed)="confirmed.push($event)"
      (close)="closed = closed + 1"
    />
  `,
})
class Page {
  posDevices: PosDevice[] = [{ id: 't1', name: 'ملت' }];
  confirmed: DialogPayment[][] = [];
  closed = 0;
}

describe('PaymentDialogComponent', () => {
  let fixture: ComponentFixture<Page>;
  let el: HTMLElement;
  let page: Page;

  beforeEach(async () => {
    fixture = TestBed.createComponent(Page);
    el = fixture.nativeElement;
    page = fixture.componentInstance;
    document.body.append(el);
    await fixture.whenStable();
  });

  afterEach(() => el.remove());

  const $ = <T extends Element = HTMLElement>(selector: string) => el.querySelector<T>(selector)!;
  const texts = (selector: string) =>
    [...el.querySelectorAll(selector)].map((node) => node.textContent?.trim());

  function pick(select: HTMLSelectElement, value: string): void {
    select.value = value;
    select.dispatchEvent(new Event('change', { bubbles: true }));
  }

  it('opens with the whole amount in a focused cash row', () => {
    const amount = $<HTMLInputElement>('[data-payment-amount]');
    expect(amount.value).toBe('۱,۰۰۰,۰۰۰');
    expect(document.activeElement).toBe(amount);
    expect(texts('.balance')).toEqual(['باقی برای دریافت۰']);
  });

  it('closes from the backdrop and the cancel button, not from a click inside', () => {
    $('h2').click();
    expect(page.closed).toBe(0);
    $('.backdrop').click();
    $('.cancel').click();
    expect(page.closed).toBe(2);
  });

  it('picks the only terminal, shows the change and warns of credit without a party', async () => {
    $<HTMLButtonElement>('.add-row').click();
    await fixture.whenStable();
    pick(el.querySelectorAll<HTMLSelectElement>('select.noe')[1], 'pos');
    await fixture.whenStable();
    expect($<HTMLSelectElement>('select.terminal').value).toBe('t1');
    const cash = $<HTMLInputElement>('input.cash');
    cash.value = '1200000';
    cash.dispatchEvent(new Event('input', { bubbles: true }));
    await fixture.whenStable();
    expect(texts('.change')).toEqual(['باقی به مشتری: ۲۰۰,۰۰۰']);
    // Refused, the cash keeps its figure but shows no change worked out from it.
    cash.value = '1e6';
    cash.dispatchEvent(new Event('input', { bubbles: true }));
    await fixture.whenStable();
    expect([texts('.cash-error'), texts('.change')]).toEqual([['«دریافتی نقد» عدد درستی نیست؛ فقط رقم وارد کنید.'], []]);
    pick($<HTMLSelectElement>('select.noe'), 'nasie');
    await fixture.whenStable();
    expect(el.querySelector('input.cash')).toBeNull();
    expect(texts('.alert')).toEqual(['نسیه نیاز به انتخاب مشتری (غیر از مشتری عمومی) دارد.']);
    $<HTMLButtonElement>('.confirm').click();
    await fixture.whenStable();
    expect(texts('.alert.error')).toEqual([
      'برای نسیه باید یک مشتری (غیر از مشتری عمومی) انتخاب کنید.',
    ]);
    expect(page.confirmed).toEqual([]);
  });

  describe.runIf(inBrowser)('keys', () => {
    async function keys() {
      return (await import('vitest/browser')).userEvent;
    }

    it('Enter on a select or on cancel does not confirm; Enter on cancel only closes', async () => {
      const user = await keys();
      $<HTMLSelectElement>('select.noe').focus();
      await user.keyboard('{Enter}');
      $<HTMLButtonElement>('.cancel').focus();
      await user.keyboard('{Enter}');
      $<HTMLButtonElement>('.remove').focus();
      await user.keyboard('{Enter}');
      await fixture.whenStable();
      expect(page.confirmed).toEqual([]);
      expect(page.closed).toBe(1);
      expect($<HTMLInputElement>('[data-payment-amount]').value).toBe('۰');
    });

    it('takes Persian digits, refuses a minus by name until it is gone and confirms on Enter with what was just typed', async () => {
      const user = await keys();
      $<HTMLInputElement>('[data-payment-amount]').focus();
      await user.keyboard('۶۰۰۰۰۰{Home}-');
      await fixture.whenStable();
      expect($<HTMLInputElement>('[data-payment-amount]').value).toBe('-۶۰۰,۰۰۰');
      await user.keyboard('{Enter}');
      await fixture.whenStable();
      expect(texts('[role=alert]')).toEqual(['«مبلغ نقد» عدد درستی نیست؛ فقط رقم وارد کنید.', '«مبلغ نقد» عدد درستی نیست؛ فقط رقم وارد کنید.']);
      await user.keyboard('{Backspace}');
      await fixture.whenStable();
      expect([$<HTMLInputElement>('[data-payment-amount]').value, texts('.amount-error')]).toEqual(['۶۰۰,۰۰۰', []]);
      $<HTMLButtonElement>('.add-row').click();
      await fixture.whenStable();
      pick(el.querySelectorAll<HTMLSelectElement>('select.noe')[1], 'pos');
      await fixture.whenStable();
      el.querySelectorAll<HTMLInputElement>('[data-payment-amount]')[1].focus();
      await user.keyboard('۴۰۰۰۰۰{Enter}');
      expect(page.confirmed).toEqual([
        [
          { noe: 'naghd', mablagh: '600000', posDeviceId: null, codeRahgiri: null },
          { noe: 'pos', mablagh: '400000', posDeviceId: 't1', codeRahgiri: null },
        ],
      ]);
    });

    it('closes on Escape', async () => {
      await (await keys()).keyboard('{Escape}');
      expect(page.closed).toBe(1);
    });
  });
});
