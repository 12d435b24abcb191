import type { CartTab, MetaLike } from '../../store';
import { cartNameOf } from './card-order-refs.service';

describe('cartNameOf', () => {
  const tab = (id: string, label: string) => ({ id, label }) as unknown as CartTab;
  const meta: MetaLike = {
    cardOrderRefs: { 'miz:۱۲': 'r-miz', 'tab:t2': 'r-tab', 'tab:main': 'r-main', 'edit:u1': 'r-edit', 'tab:gone': 'r-gone' },
    cartTabs: [tab('t1', 'فاکتور ۱'), tab('t2', 'فاکتور ۲')],
  };

  it.each([
    ['a table', 'r-miz', 'میز ۱۲'],
    ['a tab, by its label', 'r-tab', 'فاکتور ۲'],
    ['the one cart of a register without tabs, as its first tab', 'r-main', 'فاکتور ۱'],
    ['a sale being edited', 'r-edit', 'فاکتوری که ویرایش میشد'],
    ['a tab closed since', 'r-gone', null],
    ['a reference no cart holds', 'r-none', null],
  ])('%s', (_name, ref, name) => {
    expect(cartNameOf(meta, ref)).toBe(name);
  });
});
