import { Component, signal, viewChild } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { OverlayBackStack } from '../../ui/overlay-back-stack';
import type { Kala } from '../../store';
import { PHONE_QUERY } from '../phone';
import { ProductTypeaheadComponent, type TypeaheadPick } from './product-typeahead';
import { decideTypeaheadEnter } from './typeahead-enter';

function kala(id: string, name: string, extra: Partial<Kala> = {}): Kala {
  return { id, code: id, name, groupId: null, barcodes: [], vahedName: 'عدد', vazni: false, controlMojodi: false, ...extra } as Kala;
}

describe('decideTypeaheadEnter', () => {
  const known = (code: string) => code === 'ABC-7';
  it.each([
    ['empty text with a quantity armed does nothing, even over a row', '3*', '3', 'row', { kind: 'none' }],
    ['digits go to the barcode path even over a row', '12345', null, 'row', { kind: 'barcode', text: '12345' }],
    ['Persian digits are sent as ASCII', '\u06f1\u06f2\u06f3', null, 'row', { kind: 'barcode', text: '123' }],
    ['the armed quantity goes in front of the code', '3*12345', '3', 'row', { kind: 'barcode', text: '3*12345' }],
    ['a known barcode that is not all digits goes to the barcode path', ' ABC-7 ', null, 'row', { kind: 'barcode', text: 'ABC-7' }],
    ['a text over a row picks the row', '3*شیر', '3', 'row', { kind: 'pick', item: 'row' }],
    ['a text without rows is still sent as a code', 'zz-9', null, undefined, { kind: 'barcode', text: 'zz-9' }],
    ['an empty text over a row picks it', '', null, 'row', { kind: 'pick', item: 'row' }],
    ['an empty text without rows does nothing', '  ', null, undefined, { kind: 'none' }],
  ])('%s', (_case, text, armed, highlighted, expected) => {
    expect(decideTypeaheadEnter(text, armed, highlighted, known)).toEqual(expected);
  });
});

@Component({
  imports: [ProductTypeaheadComponent],
  template: `
    <app-product-typeahead [kalaList]="list()" phoneFullscreen (pick)="picks.push($event)" (barcode)="codes.push($event)"
                           (escapePressed)="escapes = escapes + 1" (fullChange)="fulls.push($event)">
      <button type="button" class="extra">fav</button>
    </app-product-typeahead>
    <button type="button" class="outside">out</button>
  `,
})
class Host {
  readonly list = signal<Kala[]>([]);
  readonly box = viewChild.required(ProductTypeaheadComponent);
  picks: TypeaheadPick[] = [];
  codes: string[] = [];
  fulls: boolean[] = [];
  escapes = 0;
}

const shir = kala('1', 'شیر کاکائو', { sellPrice: '125000', controlMojodi: true, mojodi: 0, barcodes: [{ barcode: 'X-55' }] });
const kakao = kala('2', 'کاکائو شیری', { sellPrice: '0', controlMojodi: true, mojodi: 4 });
const mast = kala('3', 'ماست');

async function mount(phone = false) {
  TestBed.configureTestingModule({
    providers: [{ provide: PHONE_QUERY, useValue: { matches: phone, addEventListener: () => {} } }],
  });
  const fixture = TestBed.createComponent(Host);
  fixture.componentInstance.list.set([shir, kakao, mast]);
  document.body.appendChild(fixture.nativeElement);
  await fixture.whenStable();
  const root = fixture.nativeElement as HTMLElement;
  const input = root.querySelector<HTMLInputElement>('input')!;
  const rows = () => [...root.querySelectorAll<HTMLElement>('.row')];
  const type = async (text: string) => {
    input.focus();
    input.value = text;
    input.dispatchEvent(new Event('input'));
    await fixture.whenStable();
  };
  const key = async (name: string) => {
    const event = new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true });
    input.dispatchEvent(event);
    await fixture.whenStable();
    return event;
  };
  return { fixture, host: fixture.componentInstance, root, input, rows, type, key };
}

describe('ProductTypeaheadComponent', () => {
  const pageKeys: string[] = [];
  const pageHandler = (e: KeyboardEvent) => pageKeys.push(e.key);
  beforeEach(() => {
    pageKeys.length = 0;
    document.addEventListener('keydown', pageHandler);
  });
  afterEach(() => document.removeEventListener('keydown', pageHandler));

  it('lists matches with code, price or the manual-price mark, and stock marked low', async () => {
    const t = await mount();
    await t.type('کاکائو');
    expect(t.rows().map((r) => r.querySelector('.name')!.textContent)).toEqual(['کاکائو شیری', 'شیر کاکائو']);
    const [first, second] = t.rows();
    expect(first.classList).toContain('highlighted');
    expect(first.querySelector('.code')!.textContent).toBe('(۲)');
    expect(first.querySelector('.price.manual')!.textContent).toBe('قیمت دستی');
    expect(first.querySelector('.stock')!.textContent).toBe('موجودی: ۴');
    expect(first.querySelector('.stock')!.classList).not.toContain('low');
    expect(second.querySelector('.price')!.textContent).toBe('۱۲۵,۰۰۰');
    expect(second.querySelector('.stock')!.classList).toContain('low');

    await t.type('پنیر');
    expect(t.rows()).toEqual([]);
    expect(t.root.querySelector('.empty')!.textContent).toBe('کالایی پیدا نشد؛ Enter برای بررسی بارکد.');
  });

  it('shows names as text, never as markup', async () => {
    const t = await mount();
    t.host.list.set([kala('9', '<img src=x onerror=alert(1)>')]);
    await t.type('img');
    expect(t.rows()[0].querySelector('img')).toBeNull();
    expect(t.rows()[0].querySelector('.name')!.textContent).toBe('<img src=x onerror=alert(1)>');
  });

  it('moves the highlight within the rows and picks it with the armed quantity on Enter', async () => {
    const t = await mount();
    await t.type('2*کاکائو');
    expect(t.root.querySelector('.qty-chip')!.textContent).toBe('تعداد بعدی: ۲');
    for (const k of ['ArrowDown', 'ArrowDown', 'ArrowDown']) await t.key(k);
    expect(t.rows()[1].classList).toContain('highlighted');
    await t.key('ArrowUp');
    await t.key('ArrowUp');
    expect(t.rows()[0].classList).toContain('highlighted');
    await t.key('ArrowDown');

    const enter = await t.key('Enter');
    expect(t.host.picks).toEqual([{ kala: shir, qty: '2' }]);
    expect(enter.defaultPrevented).toBe(true);
    expect(pageKeys).not.toContain('Enter');
    expect(t.input.value).toBe('');
    expect(t.rows()).toEqual([]);
    expect(t.root.querySelector('.qty-chip')).toBeNull();
  });

  it('sends digits and known barcodes to the barcode path, and nothing for a bare quantity', async () => {
    const t = await mount();
    await t.type('3*');
    await t.key('Enter');
    expect(t.host.codes).toEqual([]);
    await t.type('3*12345');
    await t.key('Enter');
    await t.type('x-55');
    await t.key('Enter'); // not the exact barcode text: the highlighted match is picked
    await t.type('X-55');
    await t.key('Enter');
    expect(t.host.codes).toEqual(['3*12345', 'X-55']);
    expect(t.host.picks.map((p) => p.kala)).toEqual([shir]);
    expect(pageKeys).toEqual([]);
  });

  it('clears everything on Escape and keeps the key from the page', async () => {
    const t = await mount();
    await t.type('4*شیر');
    await t.key('Escape');
    expect(t.host.escapes).toBe(1);
    expect(pageKeys).toEqual([]);
    expect(t.input.value).toBe('');
    expect(t.rows()).toEqual([]);
    expect(t.root.querySelector('.qty-chip')).toBeNull();
    // Other keys still reach the page.
    await t.key('F2');
    expect(pageKeys).toEqual(['F2']);
  });

  it('keeps the focus on a row press and closes only when focus leaves the component', async () => {
    const t = await mount();
    await t.type('شیر');
    const press = new MouseEvent('mousedown', { bubbles: true, cancelable: true });
    t.rows()[0].dispatchEvent(press);
    expect(press.defaultPrevented).toBe(true);

    t.root.querySelector<HTMLElement>('.extra')!.focus();
    await t.fixture.whenStable();
    expect(t.rows()).not.toEqual([]);
    t.root.querySelector<HTMLElement>('.outside')!.focus();
    await t.fixture.whenStable();
    expect(t.rows()).toEqual([]);

    t.input.click();
    await t.fixture.whenStable();
    t.rows()[1].click();
    await t.fixture.whenStable();
    expect(t.host.picks).toEqual([{ kala: kakao, qty: null }]);
  });

  it('focus() selects the text with the drop-down closed, unless the box has the focus already', async () => {
    const t = await mount();
    await t.type('شیر');
    t.input.blur();
    t.host.box().focus();
    await t.fixture.whenStable();
    expect(document.activeElement).toBe(t.input);
    expect([t.input.selectionStart, t.input.selectionEnd]).toEqual([0, 3]);
    expect(t.rows()).toEqual([]);
    // Focused already: what is being typed stays as it is.
    t.input.setSelectionRange(3, 3);
    t.host.box().focus();
    expect([t.input.selectionStart, t.input.selectionEnd]).toEqual([3, 3]);
  });

  it('rebuilds its index only for a new list', async () => {
    const t = await mount();
    await t.type('نان');
    expect(t.rows()).toEqual([]);
    t.host.list.set([...t.host.list(), kala('4', 'نان')]);
    await t.fixture.whenStable();
    expect(t.rows().length).toBe(1);
  });

  describe('full screen on a phone', () => {
    // The window and its history are shared with the test files run before this one in the same
    // worker, whose last overlays may have left their marked entries in force: the page starts on
    // an entry of its own.
    const PAGE = { navigationId: 5 };
    beforeEach(() => history.replaceState(PAGE, ''));

    afterEach(async () => {
      while (history.state?.posOverlay !== undefined) {
        await new Promise<void>((resolve) => {
          window.addEventListener('popstate', () => resolve(), { once: true });
          history.back();
        });
      }
    });

    it('covers the screen while open, on the back stack, and closes on Back', async () => {
      const t = await mount(true);
      await t.type('شیر');
      expect(t.fixture.nativeElement.querySelector('app-product-typeahead').classList).toContain('full');
      expect(t.host.fulls).toEqual([true]);
      expect(t.root.querySelector('.back')!.getAttribute('aria-label')).toBe('بستن جستجو');

      // Back is the search's only once its own entry, on top of the page's, is in force: the stack
      // first steps over any dead overlay entry it finds there, and a Back pressed meanwhile is not
      // the search's.
      await vi.waitFor(() => expect(history.state).toEqual({ ...PAGE, posOverlay: expect.any(Number), posRun: expect.any(String) }));
      history.back();
      await vi.waitFor(async () => {
        await t.fixture.whenStable();
        expect(t.host.fulls).toEqual([true, false]);
      });
      expect(history.state).toEqual(PAGE);
      expect(document.activeElement).not.toBe(t.input);
      expect(t.root.querySelector('.back')).toBeNull();
    });

    it('releases its history entry when a pick closes it', async () => {
      const t = await mount(true);
      const release = vi.fn();
      vi.spyOn(TestBed.inject(OverlayBackStack), 'register').mockReturnValue(release);
      await t.type('شیر');
      await t.key('Enter');
      expect(document.activeElement).not.toBe(t.input);
      expect(t.host.picks.length).toBe(1);
      expect(t.host.fulls).toEqual([true, false]);
      expect(release).toHaveBeenCalledOnce();
    });

    it('stays inline on a wide screen', async () => {
      const t = await mount(false);
      await t.type('شیر');
      expect(t.host.fulls).toEqual([]);
      expect(t.root.querySelector('.back')).toBeNull();
    });
  });
});
