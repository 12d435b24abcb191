import { Component, signal, viewChild } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';

import type { Kala, KalaGroup } from '../../store';
import type { TypeaheadPick } from '../search';
import { ProductGridComponent } from './product-grid';

const items: Kala[] = Array.from({ length: 500 }, (_, i) => ({
  id: String(i),
  code: String(1000 + i),
  name: `کالا ${i}`,
  groupId: i < 300 ? 'g1' : 'g2',
  barcodes: [],
  sellPrice: i === 1 ? '0' : '25000',
  vahedName: 'عدد',
  vazni: false,
  controlMojodi: i === 2,
  mojodi: 0,
}));
const groups: KalaGroup[] = [
  { id: 'g1', name: 'نوشیدنی' },
  { id: 'g2', name: 'لبنیات' },
];

@Component({
  imports: [ProductGridComponent],
  template: `
    <app-product-grid [kalaList]="list" [groups]="groups" [compact]="compact()" (pick)="picks.push($event)"
                      (barcode)="codes.push($event)">
      <button type="button" class="camera">cam</button>
    </app-product-grid>
  `,
})
class Host {
  readonly list = items;
  readonly groups = groups;
  readonly compact = signal(false);
  readonly grid = viewChild.required(ProductGridComponent);
  picks: TypeaheadPick[] = [];
  codes: string[] = [];
}

async function mount() {
  const fixture = TestBed.createComponent(Host);
  document.body.appendChild(fixture.nativeElement);
  await fixture.whenStable();
  const root = fixture.nativeElement as HTMLElement;
  const field = () => root.querySelector<HTMLInputElement>('.grid-search');
  const tiles = () => [...root.querySelectorAll<HTMLButtonElement>('.grid-tile')];
  const type = async (text: string) => {
    field()!.value = text;
    field()!.dispatchEvent(new Event('input'));
    await fixture.whenStable();
  };
  const enter = async () => {
    const event = new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true });
    field()!.dispatchEvent(event);
    await fixture.whenStable();
    return event;
  };
  const chip = async (name: string) => {
    [...root.querySelectorAll<HTMLButtonElement>('.category-chip')].find((c) => c.textContent === name)!.click();
    await fixture.whenStable();
  };
  return { fixture, host: fixture.componentInstance, root, field, tiles, type, enter, chip };
}

describe('ProductGridComponent', () => {
  it('narrows the tiles to a chosen group, still at most 200', async () => {
    const { root, tiles, chip } = await mount();
    expect(tiles()).toHaveLength(200);
    await chip('لبنیات');
    expect(tiles()).toHaveLength(200);
    expect(tiles()[0].querySelector('.grid-tile__name')!.textContent).toBe('کالا 300');
    expect(root.querySelector('.category-chip.selected')!.textContent).toBe('لبنیات');
    await chip('همه');
    expect(tiles()[0].querySelector('.grid-tile__name')!.textContent).toBe('کالا 0');
  });

  it('shows the price, a typed price and the out-of-stock badge', async () => {
    const { tiles, type, root } = await mount();
    expect(tiles()[0].querySelector('.grid-tile__price')!.textContent).toBe('۲۵,۰۰۰');
    expect(tiles()[1].querySelector('.grid-tile__price')!.textContent).toBe('قیمت دستی');
    expect(tiles().map((t) => !!t.querySelector('.grid-tile__badge')).indexOf(true)).toBe(2);
    await type('هیچ');
    expect(root.textContent).toContain('کالایی یافت نشد');
  });

  it('picks a tile with the armed quantity, then disarms and keeps the text', async () => {
    const { fixture, host, root, field, tiles, type } = await mount();
    await type('3*');
    expect(root.querySelector('.grid-armed')!.textContent).toBe('تعداد بعدی: ۳');
    tiles()[5].click();
    await fixture.whenStable();
    expect(host.picks).toEqual([{ kala: items[5], qty: '3' }]);
    expect(field()!.value).toBe('3*');
    expect(root.querySelector('.grid-armed')).toBeNull();
    tiles()[6].click();
    expect(host.picks[1].qty).toBeNull();
  });

  it('Enter sends any code with the armed quantity, and nothing without a code', async () => {
    const { host, field, type, enter } = await mount();
    await type('3*');
    const event = await enter();
    expect([host.codes, field()!.value]).toEqual([[], '3*']);
    expect(event.defaultPrevented).toBe(true);
    await type('3*ABC-۷');
    await enter();
    await type('شیر');
    await enter();
    expect(host.codes).toEqual(['3*ABC-7', 'شیر']);
    expect(field()!.value).toBe('');
  });

  it('keeps the tool bar with its slot unless compact, and focuses its field', async () => {
    const { fixture, host, root, field } = await mount();
    expect(root.querySelector('.grid-toolbar .camera')).not.toBeNull();
    host.grid().focusSearch();
    expect(document.activeElement).toBe(field());
    host.compact.set(true);
    await fixture.whenStable();
    expect(field()).toBeNull();
    expect(root.querySelector('app-product-grid')!.classList.contains('compact')).toBe(true);
    expect(() => host.grid().focusSearch()).not.toThrow();
  });
});
