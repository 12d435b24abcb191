// The cart the review list names for a paid charge: only a kept cart that holds the charge now.
import type { CartSnapshot, CartTab, HeldOrder, Sale, TableOrder } from '../../store';
import { cartOf } from '../../sale-core/testing/sale-builder-bed';
import { makeCardTxn } from '../../store/testing/fixtures';
import { cartNameOf, type KeptCarts } from './card-order-refs.service';

const LINE = { clientUuid: 'l1', kalaId: '7', kalaName: 'چای', vahedName: '', teadad: '1.000', mablaghVahed: '300000', takhfif: '0', darsadeMaliat: '0', aslClientUuid: null };
const charged = makeCardTxn({ orderRef: 'r1', cartLines: [{ clientUuid: 'l1', teadad: '1.000', mablaghVahed: '300000', takhfif: '0' }] });
const own = { clientUuid: charged.clientUuid, amount: charged.amount, lines: charged.cartLines! };

/** A cart of the one line: one that keeps its charges (listing `charges`), or one kept before carts kept them. */
const cart = (charges?: (typeof own)[], teadad = '1.000'): CartSnapshot => cartOf([{ ...LINE, teadad }], charges ? { charges } : {});
const tab = (id: string, label: string, held: CartSnapshot, editingSaleId: number | null = null) =>
  ({ id, label, cart: held, editingSaleId, updatedAt: '' }) as CartTab;

function kept(over: Partial<KeptCarts> & { refs?: Record<string, string>; tabs?: CartTab[] }): KeptCarts {
  return {
    meta: { cardOrderRefs: over.refs ?? {}, cartTabs: over.tabs ?? [tab('t1', 'فاکتور ۱', cart())] },
    held: over.held ?? [],
    tables: over.tables ?? [],
    sales: over.sales ?? [],
  };
}

describe('the cart that holds a charge, by its name', () => {
  it.each<[string, KeptCarts, string | null]>([
    ['a tab that lists it', kept({ tabs: [tab('t1', 'فاکتور ۱', cart()), tab('t2', 'فاکتور ۲', cart([own]))] }), 'فاکتور ۲'],
    ['a tab editing a sale', kept({ tabs: [tab('t1', 'فاکتور ۱', cart([own]), 4)] }), 'فاکتوری که ویرایش میشد'],
    ['a table', kept({ tables: [{ mizName: '۱۲', cart: cart([own]) } as TableOrder] }), 'میز ۱۲'],
    ['a held cart', kept({ held: [{ label: 'علی — 1 قلم', cart: cart([own]) } as HeldOrder] }), 'فاکتور معلق «علی — ۱ قلم»'],
    ['a provisional sale', kept({ sales: [{ vaziat: 'movaghat', shomareDastgah: 'P1-7', cardCharges: [own] } as Sale] }), 'فاکتور موقت P۱-۷'],
    ['a tab that let it go (it lists charges, not this one)', kept({ refs: { 'tab:t1': 'r1' }, tabs: [tab('t1', 'فاکتور ۱', cart([]))] }), null],
    ['a tab kept before carts kept charges, under its reference, holding its lines', kept({ refs: { 'tab:t1': 'r1' } }), 'فاکتور ۱'],
    ['the one cart of a register without tabs, the same', kept({ refs: { 'tab:main': 'r1' } }), 'فاکتور ۱'],
    ['such a tab whose charged line changed since', kept({ refs: { 'tab:t1': 'r1' }, tabs: [tab('t1', 'فاکتور ۱', cart(undefined, '2.000'))] }), null],
    ['such a held cart under its reference', kept({ held: [{ label: 'رضا — 1 قلم', cart: cart(), cardOrderRef: 'r1' } as HeldOrder] }), 'فاکتور معلق «رضا — ۱ قلم»'],
    ['no cart holds it', kept({}), null],
  ])('%s', (_name, carts, name) => {
    expect(cartNameOf(carts, charged)).toBe(name);
  });
});
