// Editing the cart's lines from the items table, the tile panel and the steppers: the quantity
// rules of each, the row keys, the manager's approval for a line the kitchen already has, and the
// question before a cart that carries a card charge loses its last line.
import { signal } from '@angular/core';

import { CartService, type CartLine, type LineChange } from '../../sale-core';
import type { Kala } from '../../store';
import { makeKala } from '../../store/testing/fixtures';
import type { ShortcutAction } from '../shortcuts';
import type { SalePageContext } from './context';
import { DELETE_SENT_LINE_REASON, SaleLineEditor, type LineEditorDeps } from './line-editor';
import { raisedQuantity, tedadSum } from './line-rules';

const bound: Record<string, ShortcutAction> = { Delete: 'deleteLine', '+': 'qtyInc', '-': 'qtyDec' };

function makeEditor(options: { kala?: Kala[]; tableMode?: boolean; approver?: { id: string } | null; agree?: boolean } = {}) {
  const cart = new CartService();
  const pageError = signal('');
  // The cart's gate, with a cashier who answers its question as the test says.
  const submission = {
    changeLines: vi.fn((change: LineChange, apply: () => void, kept: () => void = () => undefined) => {
      const given = cart.givesUp(change);
      if (given.length === 0) return (apply(), true);
      if (options.agree ?? true) {
        cart.letGo(given.map((c) => c.clientUuid));
        apply();
      } else kept();
      return false;
    }),
    cartEmptied: vi.fn(),
  };
  const page = { cart, pageError, submission, kalaList: signal(options.kala ?? [makeKala('1'), makeKala('2', { vazni: true })]) };
  const requireApproval = vi.fn(async (_reason: string) => options.approver ?? null);
  const log = vi.fn(async (..._args: unknown[]): Promise<unknown> => undefined);
  const deps: LineEditorDeps = {
    requireApproval,
    log,
    matches: (event, action) => bound[event.key] === action,
  };
  const sent = signal<Readonly<Record<string, string>>>({});
  const table = { tableMode: signal(options.tableMode ?? false), tableSentQty: sent };
  const editor = new SaleLineEditor(page as unknown as SalePageContext, table, deps);
  return { cart, pageError, editor, requireApproval, log, sent, submission };
}

/** A change of an items-table cell holding the text. */
function cellChange(text: string): { event: Event; field: HTMLInputElement } {
  const field = document.createElement('input');
  field.value = text;
  const event = new Event('change');
  Object.defineProperty(event, 'target', { value: field });
  return { event, field };
}

/** A row of the items table with one cell of each kind, and the cell a key is pressed in. */
function keyIn(cell: 'qty' | 'price' | 'discount' | 'actions', key: string): KeyboardEvent {
  const row = document.createElement('tr');
  row.innerHTML = `<td><input data-cell="${cell}" /></td>`;
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
  Object.defineProperty(event, 'target', { value: row.querySelector('input') });
  return event;
}

describe('SaleLineEditor', () => {
  describe('removing a line the kitchen already has', () => {
    /** A cart of one line that the kitchen has two of. */
    function sentLine(options: { tableMode: boolean; approver: { id: string } | null }) {
      const bed = makeEditor(options);
      bed.cart.addKala(makeKala('1'));
      const line = bed.cart.lines()[0];
      bed.sent.set({ [line.clientUuid]: '2.000' });
      return { ...bed, line };
    }

    it('asks a manager; a refusal keeps the line and writes nothing', async () => {
      const { cart, editor, requireApproval, log, pageError, line } = sentLine({ tableMode: true, approver: null });
      await editor.confirmRemoveLine(line);
      expect(requireApproval).toHaveBeenCalledWith(DELETE_SENT_LINE_REASON);
      expect(cart.lineCount()).toBe(1);
      expect(log).not.toHaveBeenCalled();
      expect(pageError()).toBe('');
    });

    it('approved: audits the sent quantity with the approver, then removes the line', async () => {
      const { cart, editor, log, line } = sentLine({ tableMode: true, approver: { id: 'm7' } });
      await editor.confirmRemoveLine(line);
      expect(log).toHaveBeenCalledWith('delete_sent_line', 'cartLine', line.clientUuid, { sentQty: 2 }, null, 'm7');
      expect(cart.lineCount()).toBe(0);
    });

    it('a failed audit still removes the approved line', async () => {
      vi.spyOn(console, 'warn').mockImplementation(() => undefined);
      const { cart, editor, log, line } = sentLine({ tableMode: true, approver: { id: 'm7' } });
      log.mockRejectedValueOnce(new Error('disk full'));
      await editor.confirmRemoveLine(line);
      expect(cart.lineCount()).toBe(0);
    });

    it('a line not sent, or any line outside table mode, is removed without a question', async () => {
      const outside = sentLine({ tableMode: false, approver: null });
      await outside.editor.confirmRemoveLine(outside.line);
      expect(outside.cart.lineCount()).toBe(0);
      const notSent = sentLine({ tableMode: true, approver: null });
      notSent.sent.set({});
      await notSent.editor.confirmRemoveLine(notSent.line);
      expect(notSent.cart.lineCount()).toBe(0);
      expect([outside.requireApproval, notSent.requireApproval, outside.log].map((f) => f.mock.calls.length)).toEqual([0, 0, 0]);
    });
  });

  it.each([
    ['Delete', 'price', 0, null, true],
    ['Delete', 'qty', 0, null, true],
    ['+', 'qty', 1, '3.000', true],
    ['-', 'qty', 1, '1.000', true],
    ['+', 'price', 1, '2.000', false],
    ['-', 'discount', 1, '2.000', false],
    ['x', 'qty', 1, '2.000', false],
  ] as const)('row key %s in the %s cell: %i line(s) of %s left, default prevented %s', async (key, cell, lines, teadad, prevented) => {
    const { cart, editor } = makeEditor();
    cart.addKala(makeKala('1'), '2');
    const event = keyIn(cell, key);
    editor.onRowKeydown(event, cart.lines()[0]);
    await vi.waitFor(() => expect(cart.lineCount()).toBe(lines));
    if (teadad) await vi.waitFor(() => expect(cart.lines()[0].teadad).toBe(teadad));
    expect(event.defaultPrevented).toBe(prevented);
  });

  describe("the cart's last line", () => {
    /** The cart's one line, with a card charge made for it. */
    const chargedLine = (bed: ReturnType<typeof makeEditor>) => {
      bed.cart.addKala(makeKala('1'));
      const [line] = bed.cart.lines();
      bed.cart.setCharges([{ clientUuid: 'txn-1', amount: '1000', lines: [{ clientUuid: line.clientUuid, teadad: line.teadad }] }]);
      return line;
    };

    it('of a cart that carries a charge goes only once the cashier agrees, and then lets the card reference go', async () => {
      const kept = makeEditor({ agree: false, tableMode: true, approver: { id: 'm7' } });
      kept.sent.set({ [chargedLine(kept).clientUuid]: '1.000' });
      await kept.editor.decrementLine(kept.cart.lines()[0]);
      expect([kept.cart.lineCount(), kept.requireApproval.mock.calls.length, kept.submission.cartEmptied.mock.calls.length]).toEqual([1, 0, 0]);

      const agreed = makeEditor();
      chargedLine(agreed);
      await agreed.editor.confirmRemoveLine(agreed.cart.lines()[0]);
      expect(agreed.cart.lineCount()).toBe(0);
      expect(agreed.submission.cartEmptied).toHaveBeenCalledOnce();
    });

    it('a manager refusing a sent last line keeps the line and its reference', async () => {
      const { cart, editor, sent, submission } = makeEditor({ tableMode: true, approver: null });
      cart.addKala(makeKala('1'));
      sent.set({ [cart.lines()[0].clientUuid]: '1.000' });
      await editor.confirmRemoveLine(cart.lines()[0]);
      expect(cart.lineCount()).toBe(1);
      expect(submission.cartEmptied).not.toHaveBeenCalled();
    });
  });

  it('the decrease of a last unit, or of a weighed half, removes the line', async () => {
    const { cart, editor } = makeEditor();
    cart.addKala(makeKala('1'), '1');
    cart.addKala(makeKala('2', { vazni: true }), '0.5');
    await editor.decrementLine(cart.lines()[1]);
    await editor.decrementLine(cart.lines()[0]);
    expect(cart.lineCount()).toBe(0);
  });

  it.each([
    // text, item, stored, message, the cell afterwards
    ['3', '1', '3.000', '', '۳'],
    ['۴', '1', '4.000', '', '۴'],
    ['1.5', '1', '2.000', 'این کالا به تعداد صحیح فروخته میشود.', '۲'],
    ['1٫5', '2', '1.500', '', '۱.۵'],
    ['0.0004', '2', '2.000', 'تعداد باید مثبت باشد.', '۲'],
    ['0', '1', '2.000', 'تعداد باید مثبت باشد.', '۲'],
    ['abc', '1', '2.000', 'تعداد باید مثبت باشد.', '۲'],
    ['-1', '1', '2.000', 'تعداد باید مثبت باشد.', '۲'],
  ])('items-table quantity %s for item %s: stores %s, says "%s", shows %s', async (text, kalaId, stored, message, shown) => {
    const { cart, editor, pageError } = makeEditor();
    cart.addKala(makeKala(kalaId, { vazni: kalaId === '2' }), '2');
    const { event, field } = cellChange(text);
    editor.onTableQtyChange(event, cart.lines()[0]);
    await vi.waitFor(() => expect(cart.lines()[0].teadad).toBe(stored));
    expect(pageError()).toBe(message);
    expect(field.value).toBe(shown);
  });

  it.each([
    ['1.5', '1.500', ''],
    ['1٫5', '1.500', ''],
    ['0', '2.000', ''],
    ['abc', '2.000', ''],
    ['0.0004', '2.000', 'تعداد باید مثبت باشد.'],
  ])('tile panel quantity %s on an item sold whole: %s, says "%s"', async (teadad, stored, message) => {
    const { cart, editor, pageError } = makeEditor();
    cart.addKala(makeKala('1'), '2');
    editor.onQtyChange({ line: cart.lines()[0], teadad });
    await vi.waitFor(() => expect(cart.lines()[0].teadad).toBe(stored));
    expect(pageError()).toBe(message);
  });

  it.each([
    ['price "۱۲٬۵۰۰"', (e: SaleLineEditor, c: CartService) => e.onPriceChange({ line: c.lines()[0], mablaghVahed: '۱۲٬۵۰۰' }), 'mablaghVahed', '12500', ''],
    // Whole rials only: a decimal point or a sign is refused by name rather than rounded or dropped.
    ['price "12500.9" refused', (e: SaleLineEditor, c: CartService) => e.onPriceChange({ line: c.lines()[0], mablaghVahed: '12500.9' }), 'mablaghVahed', '1000',
      'ردیف «کالا 1» تغییر نکرد: قیمت آن عدد درستی نیست.'],
    ['price "-5" refused', (e: SaleLineEditor, c: CartService) => e.onPriceChange({ line: c.lines()[0], mablaghVahed: '-5' }), 'mablaghVahed', '1000',
      'ردیف «کالا 1» تغییر نکرد: قیمت آن عدد درستی نیست.'],
    ['an empty discount', (e: SaleLineEditor, c: CartService) => e.onDiscountChange({ line: c.lines()[0], takhfif: '' }), 'takhfif', '0', ''],
  ] as const)('tile panel %s', (_case, act, field, value, message) => {
    const { cart, editor, pageError } = makeEditor();
    cart.addKala(makeKala('1'), '2');
    cart.updateLineDiscount(cart.lines()[0].clientUuid, '300');
    act(editor, cart);
    expect([cart.lines()[0][field], pageError()]).toEqual([value, message]);
  });

  describe('an edit that would take the line or the cart past 15 digits', () => {
    const thirteen = '1234567890123';
    const sixteen = '1000000000000000';
    const amount = 'ردیف «کیک» تغییر نکرد: مبلغ آن از ۱۵ رقم بیشتر میشود.';
    // Each path, and what its field shows afterwards (null where the field is the panel's own).
    const paths: [string, (e: SaleLineEditor, l: CartLine) => HTMLInputElement | null, string, string | null][] = [
      ['a quantity typed in the items table', (e, l) => tableCell((ev) => e.onTableQtyChange(ev, l), thirteen), amount, '۹۹۹۹۹۹۹۹۹'],
      ['a price typed in the items table', (e, l) => tableCell((ev) => e.onTablePriceChange(ev, l), sixteen), amount, '۱,۰۰۰,۰۰۰'],
      [
        'a discount typed in the items table',
        (e, l) => tableCell((ev) => e.onTableDiscountChange(ev, l), '1'.repeat(16)),
        'ردیف «کیک» تغییر نکرد: تخفیف آن از ۱۵ رقم بیشتر است.',
        '۰',
      ],
      ['a quantity typed in the tile panel', (e, l) => (e.onQtyChange({ line: l, teadad: thirteen }), null), amount, null],
      ['a price typed in the tile panel', (e, l) => (e.onPriceChange({ line: l, mablaghVahed: sixteen }), null), amount, null],
      ['the stepper\'s +', (e, l) => (e.incrementLine(l), null), amount, null],
      ['the increase key in a row', (e, l) => (e.onRowKeydown(keyIn('qty', '+'), l), null), amount, null],
    ];

    function tableCell(change: (event: Event) => void, text: string): HTMLInputElement {
      const { event, field } = cellChange(text);
      change(event);
      return field;
    }

    it.each(paths)('%s is refused, naming the item; the line stays as it was', (_path, act, message, shown) => {
      const cake = makeKala('3', { name: 'کیک', sellPrice: '1000000', vazni: true });
      const { cart, editor, pageError } = makeEditor({ kala: [cake] });
      cart.addKala(cake, '999999999');
      const before = cart.lines();
      const field = act(editor, before[0]);
      expect(pageError()).toBe(message);
      expect(cart.lines()).toBe(before);
      if (shown !== null) expect(field?.value).toBe(shown);
    });
  });

  it('quantities add exactly', () => {
    expect(tedadSum([{ teadad: '0.1' }, { teadad: '0.2' }])).toBe('0.3');
    expect(tedadSum([])).toBe('0');
    expect(tedadSum([{ teadad: '2.000' }, { teadad: '1.250' }])).toBe('3.25');
    expect(raisedQuantity('0.1', '0.2')).toBe('0.300');
    expect(raisedQuantity('2.000', null)).toBe('3.000');
  });
});
