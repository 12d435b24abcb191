import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';

import { CartPanelComponent, type PanelTotals } from './cart-panel';
import type { WidgetLine } from './widget-line';

const line = (clientUuid: string, extra: Partial<WidgetLine> = {}): WidgetLine => ({
  clientUuid,
  kalaName: `کالا ${clientUuid}`,
  vahedName: 'عدد',
  teadad: '1.000',
  mablaghVahed: '1000',
  takhfif: '0',
  ...extra,
});

const totals: PanelTotals = { mablaghKolBedoneTakhfif: '7000', maliat: '630', mablaghKol: '7630', headerTakhfifValid: true };

@Component({
  imports: [CartPanelComponent],
  template: `
    <app-cart-panel [lines]="lines()" [totals]="totals()" [stockWarnings]="warnings" headerDiscount="2500"
                    (qtyChange)="sent.push(['qty', $event.line.clientUuid, $event.teadad])"
                    (priceChange)="sent.push(['price', $event.line.clientUuid, $event.mablaghVahed])"
                    (discountChange)="sent.push(['discount', $event.line.clientUuid, $event.takhfif])"
                    (noteChange)="sent.push(['note', $event.line.clientUuid, $event.tozihat])"
                    [headerDiscountRefusal]="refusal()"
                    (headerDiscountChange)="sent.push(['header', $event])" (headerDiscountRefused)="refusal.set($event)"
                    (increment)="sent.push(['+', $event.clientUuid])" (decrement)="sent.push(['-', $event.clientUuid])"
                    (removeLine)="sent.push(['remove', $event.clientUuid])" (pickCustomer)="sent.push(['customer'])"
                    (hold)="sent.push(['hold'])" (clear)="sent.push(['clear'])" (pay)="sent.push(['pay'])" />
  `,
})
class Host {
  readonly lines = signal<WidgetLine[]>([]);
  readonly totals = signal<PanelTotals>(totals);
  /** The cart's refusal of the header discount last typed. */
  readonly refusal = signal<string | null>(null);
  readonly warnings = new Set(['b']);
  sent: string[][] = [];
}

async function mount(lines: WidgetLine[], panelTotals: PanelTotals = totals, refusal: string | null = null) {
  const fixture = TestBed.createComponent(Host);
  fixture.componentInstance.lines.set(lines);
  fixture.componentInstance.totals.set(panelTotals);
  fixture.componentInstance.refusal.set(refusal);
  await fixture.whenStable();
  const root = fixture.nativeElement as HTMLElement;
  const $ = <E extends HTMLElement>(selector: string) => root.querySelector<E>(selector)!;
  const buttons = () => ['.panel-hold', '.panel-cancel', '.panel-pay'].map((s) => $<HTMLButtonElement>(s).disabled);
  return { fixture, host: fixture.componentInstance, root, $, buttons };
}

describe('CartPanelComponent', () => {
  it('sends the typed texts on change, not per keystroke, and shows the stored value again', async () => {
    const { fixture, host, root, $ } = await mount([line('a')]);
    const edit = async (selector: string, text: string) => {
      const field = $<HTMLInputElement>(selector);
      const before = host.sent.length;
      field.value = text;
      field.dispatchEvent(new Event('input'));
      await fixture.whenStable();
      expect(host.sent).toHaveLength(before);
      field.dispatchEvent(new Event('change'));
      await fixture.whenStable();
      return field.value;
    };
    expect(await edit('.panel-line__qty', '۱٫۵')).toBe('۱.۰۰۰');
    expect(await edit('.panel-line__price', '۱۲۰٬۰۰۰')).toBe('۱,۰۰۰');
    await edit('.panel-line__discount', '');
    await edit('.panel-header-discount', '');
    root.querySelector<HTMLButtonElement>('.note-btn')!.click();
    await fixture.whenStable();
    const note = await edit('.panel-line__note', ' بدون یخ ');
    // A header discount that is no whole amount is not sent: its refusal goes to the cart, which
    // the panel shows it from.
    expect(await edit('.panel-header-discount', '12.5')).toBe('۲,۵۰۰');
    expect(host.refusal()).toBe('«تخفیف کل» باید عدد صحیح باشد؛ ممیز پذیرفته نمیشود.');
    expect(root.querySelector('.panel-header-discount-error')?.textContent).toBe(host.refusal());
    host.refusal.set(null);
    await fixture.whenStable();
    expect(root.querySelector('.panel-header-discount-error')).toBeNull();
    expect(host.sent).toEqual([
      ['qty', 'a', '1٫5'],
      ['price', 'a', '۱۲۰,۰۰۰'],
      ['discount', 'a', ''],
      ['header', '0'],
      ['note', 'a', ' بدون یخ '],
    ]);
    // The note field is the page's to fill from the line; it keeps what was typed.
    expect(note).toBe(' بدون یخ ');
  });

  it('shows its own line amounts beside the totals engine’s summary', async () => {
    const { root, $ } = await mount([
      line('a', { teadad: '2.000', mablaghVahed: '3500' }),
      line('b', { mablaghVahed: '1000', takhfif: '2500', tozihat: 'x' }),
    ]);
    const amounts = [...root.querySelectorAll('.panel-line .line-total')].map((e) => e.textContent);
    expect(amounts).toEqual(['۷,۰۰۰', '-۱,۵۰۰']);
    const rows = [...root.querySelectorAll('.panel-summary div.panel-row')].map((r) => [...r.children].map((c) => c.textContent));
    expect(rows).toEqual([
      ['جمع', '۷,۰۰۰'],
      ['مالیات/عوارض', '۶۳۰'],
      ['قابل پرداخت', '۷,۶۳۰'],
    ]);
    expect($<HTMLInputElement>('.panel-header-discount').value).toBe('۲,۵۰۰');
    expect(root.querySelectorAll('.panel-line__warn')).toHaveLength(1);
    expect([...root.querySelectorAll('.note-btn')].map((b) => b.classList.contains('has-note'))).toEqual([false, true]);
  });

  const TOO_LONG = '«تخفیف کل» از ۱۵ رقم بیشتر است.';
  // Each case: the lines, the totals, the cart's refusal of a typed header discount; then whether
  // hold, cancel and pay are disabled, and the message shown.
  it.each<[string, WidgetLine[], PanelTotals, string | null, boolean[], string | null]>([
    ['no lines', [], totals, null, [true, true, true], 'سبد خالی است'],
    ['a line without a price', [line('a', { mablaghVahed: '0' })], totals, null, [false, false, true], 'فی ردیفهای قرمز را وارد کنید.'],
    ['a header discount above the lines', [line('a')], { ...totals, headerTakhfifValid: false }, null, [false, false, true],
      'تخفیف کل از جمع قابلتخفیف ردیفها بیشتر است'],
    ['a header discount the cart refused', [line('a')], totals, TOO_LONG, [false, false, true], TOO_LONG],
    ['priced lines', [line('a')], totals, null, [false, false, false], null],
  ])('with %s the buttons are %j', async (_case, lines, panelTotals, refusal, disabled, message) => {
    const { root, buttons } = await mount(lines, panelTotals, refusal);
    expect(buttons()).toEqual(disabled);
    if (message) expect(root.textContent).toContain(message);
  });

  it('marks a line without a price and leaves its price field empty', async () => {
    const { $ } = await mount([line('a', { mablaghVahed: '' })]);
    const price = $<HTMLInputElement>('.panel-line__price');
    expect([price.value, price.classList.contains('price-input--missing')]).toEqual(['', true]);
  });

  it('sends the buttons’ events with their line', async () => {
    const { fixture, host, root } = await mount([line('a')]);
    for (const selector of ['.panel-party', '[aria-label="کاهش تعداد"]', '[aria-label="افزایش تعداد"]', '.delete-btn', '.panel-hold', '.panel-cancel', '.panel-pay']) {
      root.querySelector<HTMLButtonElement>(selector)!.click();
    }
    await fixture.whenStable();
    expect(host.sent).toEqual([['customer'], ['-', 'a'], ['+', 'a'], ['remove', 'a'], ['hold'], ['clear'], ['pay']]);
  });
});
