import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { describe, expect, it, vi } from 'vitest';

import { OverlayBackStack, type OverlayClose } from '../../ui/overlay-back-stack';
import { LineSheetComponent } from './line-sheet';
import type { LineDraft } from './widget-line';

interface PageDraft extends LineDraft {
  readonly clientUuid: string | null;
  readonly kala: { id: string } | null;
}

const base: PageDraft = {
  mode: 'edit',
  kala: { id: 'k1' },
  clientUuid: 'line-1',
  name: 'پنیر',
  vahedName: 'کیلوگرم',
  mojodi: '12.500',
  vazni: true,
  teadad: '2.000',
  mablaghVahed: '120000',
  takhfif: '0',
  tozihat: '',
};

@Component({
  imports: [LineSheetComponent],
  template: `
    @if (open()) {
      <app-line-sheet [draft]="draft()" [showDiscount]="showDiscount()" (save)="saved.push($event)"
                      (remove)="events.push('remove')" (cancel)="events.push('cancel')" />
    }
  `,
})
class Host {
  readonly open = signal(true);
  readonly draft = signal<PageDraft>(base);
  readonly showDiscount = signal(true);
  saved: PageDraft[] = [];
  events: string[] = [];
}

async function mount(draft: Partial<PageDraft> = {}, showDiscount = true) {
  const release = vi.fn();
  const backs: OverlayClose[] = [];
  const stack = { register: vi.fn((close: OverlayClose) => (backs.push(close), release)) };
  TestBed.configureTestingModule({ providers: [{ provide: OverlayBackStack, useValue: stack }] });
  const fixture = TestBed.createComponent(Host);
  const host = fixture.componentInstance;
  host.draft.set({ ...base, ...draft });
  host.showDiscount.set(showDiscount);
  await fixture.whenStable();
  const root = fixture.nativeElement as HTMLElement;
  const $ = <E extends HTMLElement>(selector: string) => root.querySelector<E>(selector);
  const type = async (selector: string, text: string) => {
    const field = $<HTMLInputElement>(selector)!;
    field.value = text;
    field.dispatchEvent(new Event('input'));
    await fixture.whenStable();
  };
  const click = async (selector: string) => {
    $(selector)!.click();
    await fixture.whenStable();
  };
  return { fixture, host, root, $, type, click, stack, release, back: () => backs[0]('back'), escape: () => backs[0]('escape') };
}

describe('LineSheetComponent', () => {
  it('shows the draft as it opens', async () => {
    const { $, root } = await mount();
    expect($<HTMLInputElement>('.sheet__qty')!.value).toBe('۲');
    expect($('.sheet__stock')!.textContent).toBe('موجودی ۱۲.۵ کیلوگرم');
    expect($('[role=dialog]')!.getAttribute('aria-label')).toBe('پنیر');
    expect($<HTMLInputElement>('.sheet__price')!.value).toBe('۱۲۰,۰۰۰');
    expect($<HTMLInputElement>('.sheet__discount')!.value).toBe('');
    expect($('.sheet__remove')!.textContent).toContain('حذف');
    expect($('.sheet__save')!.textContent!.trim()).toBe('ذخیره');
    expect(root.textContent).toContain('جمع: ۲۴۰,۰۰۰');
  });

  it('for a new line without price, stock or discount field', async () => {
    const { $ } = await mount({ mode: 'add', mojodi: null, mablaghVahed: '0' }, false);
    expect($('.sheet__save')!.textContent!.trim()).toBe('افزودن به فاکتور');
    expect($('.sheet__remove')).toBeNull();
    expect($('.sheet__stock')).toBeNull();
    expect($('.sheet__discount')).toBeNull();
    const price = $<HTMLInputElement>('.sheet__price')!;
    expect([price.value, price.classList.contains('is-missing')]).toEqual(['', true]);
  });

  it('saves the draft with its quantity, price, discount and note replaced and nothing else', async () => {
    const { host, type, click } = await mount();
    await type('.sheet__qty', '۱٫۵');
    await type('.sheet__price', '۱۲۰٬۵۰۰');
    await type('.sheet__discount', '');
    await type('.sheet__note', '  بدون نمک ');
    await click('.sheet__save');
    expect(host.saved).toEqual([{ ...base, teadad: '1.500', mablaghVahed: '120500', takhfif: '0', tozihat: 'بدون نمک' }]);
  });

  it('stays open with the error for a fraction of a counted item; a step clears it', async () => {
    const { host, root, type, click, release } = await mount({ vazni: false, teadad: '1.000' });
    await type('.sheet__qty', '1.5');
    await click('.sheet__save');
    expect(root.querySelector('[role=alert]')!.textContent).toBe('این کالا به تعداد صحیح فروخته میشود.');
    expect(host.saved).toEqual([]);
    expect(release).not.toHaveBeenCalled();
    await click('[aria-label="کاهش"]');
    expect(root.querySelector('[role=alert]')).toBeNull();
    await click('[aria-label="کاهش"]');
    expect(root.querySelector<HTMLInputElement>('.sheet__qty')!.value).toBe('۱');
  });

  it.each([
    ['save', async (m: Awaited<ReturnType<typeof mount>>) => m.click('.sheet__save'), 'saved'],
    ['remove', async (m: Awaited<ReturnType<typeof mount>>) => m.click('.sheet__remove'), 'remove'],
    ['a tap on the backdrop', async (m: Awaited<ReturnType<typeof mount>>) => m.click('.sheet-backdrop'), 'cancel'],
    ['the page closing it', async (m: Awaited<ReturnType<typeof mount>>) => {
      m.host.open.set(false);
      await m.fixture.whenStable();
    }, null],
  ])('holds one back-stack place and gives it up on %s', async (_case, leave, event) => {
    const m = await mount();
    expect(m.stack.register).toHaveBeenCalledTimes(1);
    await leave(m);
    if (event === 'saved') expect(m.host.saved).toHaveLength(1);
    else expect(m.host.events).toEqual(event ? [event] : []);
    m.host.open.set(false);
    await m.fixture.whenStable();
    expect(m.release).toHaveBeenCalledTimes(1);
  });

  it('cancels on Back as on Escape, both through its place on the stack', async () => {
    const m = await mount();
    m.back();
    expect(m.host.events).toEqual(['cancel']);
    m.escape();
    expect(m.host.events).toEqual(['cancel', 'cancel']);
  });

  it('a tap inside the sheet is not a tap on the backdrop', async () => {
    const m = await mount();
    await m.click('.sheet__name');
    expect(m.host.events).toEqual([]);
  });
});
