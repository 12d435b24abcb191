// The cart's gate, as every door of the sale page meets it: the items table's cells, the tile
// panel, the steppers, the line sheet, the delete buttons, a scan and a pick. A change to a line a
// card charge was made for asks first and happens only once the cashier lets the charge go; any
// other change is in the cart before the door returns; a scan or pick never merges into such a line.
import { signal } from '@angular/core';

import { chargedLinesOf, formatMoneyInput, formatRial, type CartLine, type CartService } from '../../sale-core';
import type { Kala } from '../../store';
import { makeKala } from '../../store/testing/fixtures';
import type { SalePageContext } from './context';
import { addToCart } from './context/add-to-cart';
import { SaleLineEditor, shownQuantity } from './line-editor';
import { PhoneOverlays } from './phone-overlays';
import { CHANGE_TEXTS } from './submission/texts';
import { KALA, submissionFixture } from './submission/testing/fixture';

const OTHER: Kala = makeKala('8', { name: 'قند', sellPrice: '500' });

type LineKind = 'a cart without a charge' | 'the line a charge was made for' | 'a line added after the charge';

/**
 * The real submission's gate over a cart of two lines, the line under test (`A`, two of the
 * fixture's item at 1000) and another item's; a charge made for `A`, for the other line before `A`
 * came, or none.
 */
function gateBed(kind: LineKind) {
  const f = submissionFixture();
  const { cart, model, pageError } = f;
  if (kind === 'a line added after the charge') {
    cart.addKala(OTHER, '1', '500');
    cart.setCharges([{ clientUuid: 'txn-1', amount: '500', lines: chargedLinesOf(cart.lines()) }]);
    cart.addKala(KALA, '2', '1000');
  } else {
    cart.addKala(KALA, '2', '1000');
    if (kind === 'the line a charge was made for') {
      cart.setCharges([{ clientUuid: 'txn-1', amount: '2000', lines: chargedLinesOf(cart.lines()) }]);
    }
    cart.addKala(OTHER, '1', '500');
  }
  const page = { cart, pageError, submission: model, kalaList: signal([KALA, OTHER]), submitting: () => false };
  const context = page as unknown as SalePageContext;
  const editor = new SaleLineEditor(context, { tableMode: signal(false), tableSentQty: signal({}) }, {
    requireApproval: async () => null,
    log: async () => undefined,
    matches: () => false,
  });
  const overlays = new PhoneOverlays(context, (line) => editor.confirmRemoveLine(line));
  const lineA = () => cart.lines().find((l) => l.kalaId === KALA.id)!;
  return { ...f, editor, overlays, lineA };
}

type Bed = ReturnType<typeof gateBed>;

/** An items-table cell's change to the text. */
function typed(text: string): Event {
  const field = document.createElement('input');
  field.value = text;
  const event = new Event('change');
  Object.defineProperty(event, 'target', { value: field });
  return event;
}

/** The fixture item's lines, each as quantity/price/discount. */
const linesOfA = (cart: CartService) =>
  cart.lines().filter((l) => l.kalaId === KALA.id).map((l) => `${l.teadad}/${l.mablaghVahed}/${l.takhfif}`);

const AS_IS = ['2.000/1000/0'];

/** Each door's change of line A, and the fixture item's lines once it is made. */
const CHANGES: [string, (bed: Bed, line: CartLine) => unknown, string[]][] = [
  ['a quantity typed higher in the items table', (b, l) => b.editor.onTableQtyChange(typed('3'), l), ['3.000/1000/0']],
  ['a quantity typed lower in the items table', (b, l) => b.editor.onTableQtyChange(typed('1'), l), ['1.000/1000/0']],
  ['a price typed in the items table', (b, l) => b.editor.onTablePriceChange(typed('1500'), l), ['2.000/1500/0']],
  ['a discount typed in the items table', (b, l) => b.editor.onTableDiscountChange(typed('100'), l), ['2.000/1000/100']],
  ['a quantity typed lower in the tile panel', (b, l) => b.editor.onQtyChange({ line: l, teadad: '1' }), ['1.000/1000/0']],
  ['a price typed in the tile panel', (b, l) => b.editor.onPriceChange({ line: l, mablaghVahed: '1500' }), ['2.000/1500/0']],
  ['a discount typed in the tile panel', (b, l) => b.editor.onDiscountChange({ line: l, takhfif: '100' }), ['2.000/1000/100']],
  ['the + stepper', (b, l) => b.editor.incrementLine(l), ['3.000/1000/0']],
  ['the − stepper', (b, l) => b.editor.decrementLine(l), ['1.000/1000/0']],
  ['the delete button', (b, l) => b.editor.confirmRemoveLine(l), []],
  ['a quantity saved in the line sheet', (b, l) => {
    b.overlays.openEditSheet(l);
    b.overlays.onSheetSave({ ...b.overlays.sheetDraft()!, teadad: '1.000' });
  }, ['1.000/1000/0']],
  ['the line sheet\'s delete', (b, l) => {
    b.overlays.openEditSheet(l);
    b.overlays.onSheetRemove();
  }, []],
];

const KINDS: [LineKind, boolean][] = [
  ['a cart without a charge', false],
  ['the line a charge was made for', true],
  ['a line added after the charge', false],
];

const ROWS = KINDS.flatMap(([kind, asks]) =>
  CHANGES.map(([door, act, after]) => {
    const verdict = asks ? 'asks first, and changes it once the charge is let go' : 'taken at once';
    return [`${door} on ${kind}: ${verdict}`, { kind, asks, act, after }] as const;
  }),
);

describe("the cart's gate", () => {
  it.each(ROWS)('%s', async (_title, { kind, asks, act, after }) => {
    const bed = gateBed(kind);
    const { cart, model, calls } = bed;
    const charges = cart.charges();
    const done = act(bed, bed.lineA());
    if (!asks) {
      // Taken before the door returns (a removal may wait for the kitchen's approval, not here).
      await done;
      expect([linesOfA(cart), model.cancelAsked(), cart.charges()]).toEqual([after, false, charges]);
      return;
    }
    expect([linesOfA(cart), model.cancelAsked(), model.cancelTexts().title]).toEqual([AS_IS, true, CHANGE_TEXTS.title]);
    model.dismissCancel();
    await done;
    expect([linesOfA(cart), cart.charges()]).toEqual([AS_IS, charges]);

    const again = act(bed, bed.lineA());
    model.confirmCancel();
    await again;
    await vi.waitFor(() => expect(linesOfA(cart)).toEqual(after));
    expect([cart.charges(), cart.chargedLines().size]).toEqual([[], 0]);
    expect(calls.letCartGo).toHaveBeenCalledWith('tab:t1', false);
  });

  it.each<[LineKind, string, string[]]>([
    ['a cart without a charge', 'merges into its line', ['3.000/1000/0']],
    ['the line a charge was made for', 'adds a line of its own', ['2.000/1000/0', '1.000/1000/0']],
    ['a line added after the charge', 'merges into its line', ['3.000/1000/0']],
  ])('a scan or a pick of the item on %s %s, unasked', (kind, _verdict, after) => {
    const scanned = gateBed(kind);
    addToCart(scanned.cart, KALA, '1');
    expect([linesOfA(scanned.cart), scanned.model.cancelAsked()]).toEqual([after, false]);

    const picked = gateBed(kind);
    picked.overlays.openAddSheet(KALA, '1');
    picked.overlays.onSheetSave(picked.overlays.sheetDraft()!);
    expect([linesOfA(picked.cart), picked.model.cancelAsked()]).toEqual([after, false]);
  });

  it('a figure typed into a charged line\'s cell that the cashier does not let through shows the line\'s own again', () => {
    const { editor, model, lineA } = gateBed('the line a charge was made for');
    const cells = [
      [typed('1'), (e: Event) => editor.onTableQtyChange(e, lineA()), shownQuantity('2.000')],
      [typed('1500'), (e: Event) => editor.onTablePriceChange(e, lineA()), formatRial('1000')],
      [typed('100'), (e: Event) => editor.onTableDiscountChange(e, lineA()), formatMoneyInput('0')],
    ] as const;
    const shown = cells.map(([event, change]) => {
      change(event);
      model.dismissCancel();
      return (event.target as HTMLInputElement).value;
    });
    expect(shown).toEqual(cells.map(([, , own]) => own));
  });
});
