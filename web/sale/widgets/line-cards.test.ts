import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';

import { LineCardsComponent } from './line-cards';
import type { WidgetLine } from './widget-line';

const lines: WidgetLine[] = [
  { clientUuid: 'a', kalaName: 'چای', vahedName: 'بسته', teadad: '2.000', mablaghVahed: '50000', takhfif: '5000', tozihat: 'کم‌رنگ' },
  { clientUuid: 'b', kalaName: 'نان', vahedName: 'عدد', teadad: '1.500', mablaghVahed: '0', takhfif: '0' },
];

@Component({
  imports: [LineCardsComponent],
  template: `
    <app-line-cards [lines]="lines()" [lineTotals]="totals" [stockWarnings]="warnings" [showDiscount]="showDiscount()"
                    (increment)="sent.push('+' + $event.clientUuid)" (decrement)="sent.push('-' + $event.clientUuid)"
                    (edit)="sent.push('edit ' + $event.clientUuid)" />
  `,
})
class Host {
  readonly lines = signal(lines);
  readonly showDiscount = signal(true);
  readonly totals = ['95000'];
  readonly warnings = new Set(['b']);
  sent: string[] = [];
}

async function mount() {
  const fixture = TestBed.createComponent(Host);
  await fixture.whenStable();
  const root = fixture.nativeElement as HTMLElement;
  const cards = () => [...root.querySelectorAll<HTMLElement>('.line-card')];
  const text = (card: HTMLElement, selector: string) => card.querySelector(selector)?.textContent?.trim() ?? null;
  return { fixture, host: fixture.componentInstance, root, cards, text };
}

describe('LineCardsComponent', () => {
  it('shows each line with its chips, warning, note and total by index', async () => {
    const { cards, text } = await mount();
    const [tea, bread] = cards();
    expect(text(tea, '.line-card__price')).toBe('× ۵۰,۰۰۰');
    expect([...tea.querySelectorAll('.chip')].map((c) => c.textContent)).toEqual(['تخفیف ۵,۰۰۰']);
    expect(text(tea, '.line-card__note')).toBe('📝 کم‌رنگ');
    expect([text(tea, '.qty'), text(tea, '.unit'), text(tea, '.line-total')]).toEqual(['۲', 'بسته', '۹۵,۰۰۰']);
    expect(text(tea, '.line-card__warn')).toBeNull();
    expect(text(bread, '.line-card__price')).toBe('×');
    expect([...bread.querySelectorAll('.chip')].map((c) => c.textContent)).toEqual(['بدون قیمت']);
    expect(text(bread, '.line-card__warn')).toBe('موجودی کافی نیست');
    expect([text(bread, '.qty'), text(bread, '.line-total')]).toEqual(['۱.۵', '۰']);
  });

  it('leaves the discount chip out when discounts are not shown', async () => {
    const { fixture, host, cards } = await mount();
    host.showDiscount.set(false);
    await fixture.whenStable();
    expect(cards()[0].querySelectorAll('.chip')).toHaveLength(0);
  });

  it('sends its events with the line, and asks for a product when empty', async () => {
    const { fixture, host, root, cards } = await mount();
    const bread = cards()[1];
    bread.querySelector<HTMLButtonElement>('[aria-label="افزایش تعداد"]')!.click();
    bread.querySelector<HTMLButtonElement>('[aria-label="کاهش تعداد"]')!.click();
    bread.querySelector<HTMLButtonElement>('.line-card__main')!.click();
    expect(host.sent).toEqual(['+b', '-b', 'edit b']);
    host.lines.set([]);
    await fixture.whenStable();
    expect(root.textContent!.trim()).toBe('کالا را اسکن کنید یا از جستجو انتخاب کنید.');
  });
});
