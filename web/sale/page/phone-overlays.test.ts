// The phone's sheets over the sale page: a pick raises the item's line exactly or drafts a new one,
// a saved add never merges, the favourites sheet lives on the back stack, and leaving the phone
// layout closes both.
import { signal } from '@angular/core';

import { CartService } from '../../sale-core';
import { makeKala } from '../../store/testing/fixtures';
import type { SalePageContext } from './context';
import { PhoneOverlays } from './phone-overlays';

function makeOverlays(submitting = false) {
  const cart = new CartService();
  const kala = makeKala('1', { name: 'چای', vazni: true, sellPrice: '0', mojodi: '4' });
  // A cart without card charges: its gate lets every change through.
  const submission = { changeLines: (_change: unknown, apply: () => void) => (apply(), true) };
  const page = { cart, submission, pageError: signal('old error'), kalaList: signal([kala]), submitting: () => submitting };
  const removeLine = vi.fn();
  const overlays = new PhoneOverlays(page as unknown as SalePageContext, removeLine);
  return { cart, kala, page, overlays, removeLine };
}

describe('PhoneOverlays', () => {
  it('a pick of an item already in the cart opens its line raised exactly by the armed quantity', () => {
    const { cart, kala, page, overlays } = makeOverlays();
    cart.addKala(kala, '0.1', '5000');
    overlays.openAddSheet(kala, '0.2');
    expect(overlays.sheetDraft()).toMatchObject({ mode: 'edit', clientUuid: cart.lines()[0].clientUuid, teadad: '0.300' });
    expect(page.pageError()).toBe('');
    overlays.onSheetSave(overlays.sheetDraft()!);
    expect(cart.lines().map((l) => l.teadad)).toEqual(['0.300']);
    expect(overlays.sheetDraft()).toBeNull();
  });

  it('a pick of a new item drafts its line; saving appends it, twice as two lines', () => {
    const { cart, kala, overlays } = makeOverlays();
    overlays.openAddSheet(kala, null);
    const draft = overlays.sheetDraft()!;
    expect(draft).toMatchObject({ mode: 'add', clientUuid: null, teadad: '1', mablaghVahed: '0', takhfif: '0', mojodi: '4', vazni: true });
    overlays.onSheetSave({ ...draft, teadad: '0.5', mablaghVahed: '8000' });
    overlays.onSheetSave({ ...draft, teadad: '0.5', mablaghVahed: '8000' });
    expect(cart.lines().map((l) => [l.teadad, l.mablaghVahed])).toEqual([
      ['0.500', '8000'],
      ['0.500', '8000'],
    ]);
  });

  it('saving a new line of an item priced past 15 digits is refused on the page, naming it; the cart stays', () => {
    const { cart, kala, page, overlays } = makeOverlays();
    overlays.openAddSheet(kala, null);
    overlays.onSheetSave({ ...overlays.sheetDraft()!, mablaghVahed: '9'.repeat(40) });
    expect([page.pageError(), cart.lineCount(), overlays.sheetDraft()]).toEqual([
      'کالای «چای» اضافه نشد: مبلغ آن از ۱۵ رقم بیشتر میشود.',
      0,
      null,
    ]);
  });

  it('saving an edit that would take the line past 15 digits is refused, naming the item; the whole line stays', () => {
    const { cart, kala, page, overlays } = makeOverlays();
    cart.addKala(kala, '2', '1000000');
    const before = cart.lines();
    overlays.openEditSheet(before[0]);
    overlays.onSheetSave({ ...overlays.sheetDraft()!, teadad: '1234567890123.000', mablaghVahed: '1000', tozihat: 'داغ' });
    expect([page.pageError(), overlays.sheetDraft()]).toEqual(['ردیف «چای» تغییر نکرد: مبلغ آن از ۱۵ رقم بیشتر میشود.', null]);
    expect(cart.lines()).toBe(before);
  });

  it('a pick of an item whose price the server sent as 2e30 is refused, naming it, before the sheet shows a price', () => {
    const { cart, page, overlays } = makeOverlays();
    overlays.openAddSheet(makeKala('9', { name: 'کیک', sellPrice: '2e30' }), null);
    expect([page.pageError(), overlays.sheetDraft(), cart.lineCount()]).toEqual([
      'کالای «کیک» اضافه نشد: قیمت آن عدد درستی نیست؛ کالا را در پنل اصلاح کنید.',
      null,
      0,
    ]);
  });

  it('nothing opens during a submission', () => {
    const { kala, overlays } = makeOverlays(true);
    overlays.openAddSheet(kala, null);
    expect(overlays.sheetDraft()).toBeNull();
  });

  it('the sheet\'s remove goes through the page\'s removal for the edited line', () => {
    const { cart, kala, overlays, removeLine } = makeOverlays();
    cart.addKala(kala, '1', '5000');
    overlays.openEditSheet(cart.lines()[0]);
    overlays.onSheetRemove();
    expect(removeLine).toHaveBeenCalledWith(cart.lines()[0]);
    expect(overlays.sheetDraft()).toBeNull();
  });

  it('the favourites sheet: its cancel closes it; leaving the phone layout closes it and the line sheet', () => {
    const { kala, overlays } = makeOverlays();
    const leaveFull = vi.fn();
    overlays.openQuick(leaveFull);
    expect([overlays.quickOpen(), leaveFull.mock.calls.length]).toEqual([true, 1]);
    overlays.closeQuick();
    expect(overlays.quickOpen()).toBe(false);

    overlays.openQuick(leaveFull);
    overlays.openAddSheet(kala, null);
    overlays.closeAll();
    expect([overlays.quickOpen(), overlays.sheetDraft()]).toEqual([false, null]);
  });
});
