// A cashier's day as random sequences of what a cashier does, over the real services and one
// store: customers' lines added, scanned again, lowered and removed, a quantity typed and not left
// when the pay key is pressed, tabs, held carts, cancelling, provisional sales saved, edited, left
// and settled, paying by cash, card, card and cash, and on account, with a terminal that approves,
// declines, times out or answers late, writes the disk refuses, and the page dying at any write of
// a step and starting again. After every step, and in the store as a dying page left it, every
// card approval has one owner (the sale it pays, or the one kept cart that carries it, holding its
// lines as they were charged) or waits in the review list; no line is in two sales, or in a sale
// and a kept cart; and every sale has its one outbox row.
import fc from 'fast-check';

import { readCartTabs } from '../../../store';
import { ITEMS, RegisterDay, type Command, type Step } from './testing/register-day';

const add = fc.record({ kind: fc.constant('add' as const), item: fc.integer({ min: 0, max: 2 }), qty: fc.constantFrom('1' as const, '2' as const) });
const edit = fc.oneof(
  { weight: 1, arbitrary: fc.record({ kind: fc.constant('lower' as const), line: fc.nat(2), agree: fc.boolean() }) },
  { weight: 2, arbitrary: fc.record({ kind: fc.constant('remove' as const), line: fc.nat(2), agree: fc.boolean() }) },
  { weight: 1, arbitrary: fc.record({ kind: fc.constant('merge' as const), line: fc.nat(2), qty: fc.constantFrom('1' as const, '2' as const) }) },
);
const terminal = fc.oneof(
  { weight: 3, arbitrary: fc.constant('approve' as const) },
  { weight: 2, arbitrary: fc.constantFrom('decline' as const, 'timeoutPaid' as const, 'timeoutNot' as const, 'late' as const) },
);
const pay = fc.record({
  kind: fc.constant('pay' as const),
  method: fc.constantFrom('cash' as const, 'card' as const, 'mixed' as const, 'credit' as const),
  terminal,
  spare: fc.constantFrom('use' as const, 'anew' as const, 'cancel' as const),
  saleWriteFails: fc.boolean(),
  typed: fc.option(fc.record({ line: fc.nat(2), qty: fc.constantFrom('1' as const, '3' as const) }), { freq: 3 }),
});
const provisional = fc.record({ kind: fc.constant('provisional' as const), saleWriteFails: fc.boolean() });
/** How a customer's cart ends: paid, or saved as a provisional sale to settle later. */
const ending = fc.oneof({ weight: 3, arbitrary: pay }, { weight: 1, arbitrary: provisional });
/** What happens between customers: tabs, held carts, a cancel, a provisional sale opened or left, a full disk, a restart. */
const aside: fc.Arbitrary<Command> = fc.oneof(
  fc.record({ kind: fc.constant('tab' as const), to: fc.nat(3) }),
  fc.record({ kind: fc.constant('edit' as const), index: fc.nat(2), agree: fc.boolean() }),
  fc.record({ kind: fc.constant('leaveEdit' as const), agree: fc.boolean() }),
  fc.record({ kind: fc.constant('hold' as const) }),
  fc.record({ kind: fc.constant('resume' as const), index: fc.nat(2) }),
  fc.record({ kind: fc.constant('cancel' as const), agree: fc.boolean() }),
  fc.record({ kind: fc.constant('diskFull' as const) }),
  fc.record({ kind: fc.constant('restart' as const), hostToo: fc.boolean() }),
);
/** A customer: lines scanned, perhaps changed, then paid or saved; perhaps something aside first. */
const customer: fc.Arbitrary<Command[]> = fc
  .tuple(fc.array(aside, { maxLength: 1 }), fc.array(add, { minLength: 1, maxLength: 2 }), fc.array(edit, { maxLength: 2 }), ending)
  .map(([before, adds, edits, paid]) => [...before, ...adds, ...edits, paid]);

/** Now and then, the write of a step at which the page dies. */
const death = fc.oneof({ weight: 5, arbitrary: fc.constant(undefined) }, { weight: 1, arbitrary: fc.integer({ min: 1, max: 10 }) });
const day: fc.Arbitrary<Step[]> = fc
  .array(customer, { minLength: 1, maxLength: 5 })
  .chain((customers) => {
    const commands = customers.flat();
    return fc.array(death, { minLength: commands.length, maxLength: commands.length }).map((deaths) =>
      commands.map((command, i) => (deaths[i] === undefined ? { command } : { command, dieAtWrite: deaths[i] })),
    );
  });

describe("a cashier's day", () => {
  beforeEach(() => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  });

  it('a line scanned and paid by card at once is in the stored cart before the terminal is asked, so a page that stops then finds it', async () => {
    const register = new RegisterDay();
    await register.open();
    try {
      let kept: string[] | null = null;
      register.terminal.onAsked = async () => {
        const meta = await register.page.store.getMeta();
        const active = readCartTabs(meta).find((t) => t.id === meta.activeCartTabId);
        kept = (active?.cart.lines ?? []).map((l) => l.kalaId);
      };
      // The pay key comes within the tabs' quiet time after the scan, as a scanner and a key do.
      register.page.cart.addKala(ITEMS[0], '1');
      const pay: Command = { kind: 'pay', method: 'card', terminal: 'approve', spare: 'anew', saleWriteFails: false, typed: null };
      expect(await register.run({ command: pay })).toEqual([]);
      expect(kept).toEqual([ITEMS[0].id]);
      expect((await register.page.store.allSales()).length).toBe(1);
    } finally {
      await register.close();
    }
  });

  it('sells every cart once and never loses or misplaces a card approval, whatever fails and whenever the page dies', async () => {
    await fc.assert(
      fc.asyncProperty(day, async (steps) => {
        const register = new RegisterDay();
        await register.open();
        try {
          for (const [i, step] of steps.entries()) {
            const left = await register.run(step);
            expect([...left, ...(await register.check())], `after step ${i + 1}: ${JSON.stringify(step)}`).toEqual([]);
          }
        } finally {
          await register.close();
        }
      }),
      { numRuns: 300 },
    );
  }, 600_000);
});
