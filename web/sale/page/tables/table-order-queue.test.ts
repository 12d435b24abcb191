import type { CartSnapshot } from '../../../store';
import { PosStore } from '../../../store';
import { useTestStore } from '../../../store/testing/fixtures';
import { TableOrderQueue } from './table-order-queue';

const cartWith = (n: number): CartSnapshot => ({
  lines: Array.from({ length: n }, (_, i) => ({ clientUuid: `l${i}`, teadad: '1.000' }) as never),
  customerId: null,
  customerClientUuid: null,
  customerLabel: 'مشتری عمومی',
  mizName: 'میز ۱',
  takhfif: '0',
  tozihat: '',
});

describe('TableOrderQueue', () => {
  const testStore = useTestStore();
  let store: PosStore;
  let queue: TableOrderQueue;
  beforeEach(() => {
    store = testStore();
    queue = new TableOrderQueue(store);
  });

  it('a burst of changes leaves one record equal to the last cart', async () => {
    const saves: Promise<void>[] = [];
    for (let n = 1; n <= 50; n++) saves.push(queue.save('میز ۱', cartWith(n), { l0: `${n}.000` }));
    await Promise.all(saves);
    await queue.save('میز ۱', cartWith(50), {});
    const all = await store.allTableOrders();
    expect(all).toHaveLength(1);
    expect(all[0].cart.lines).toHaveLength(50);
    expect(all[0]).toMatchObject({ mizName: 'میز ۱', status: 'open', sentQty: {} });
  });

  it('removing right after a change waits for it and no record is left', async () => {
    await queue.save('میز ۱', cartWith(1), {});
    void queue.save('میز ۱', cartWith(2), {});
    void queue.save('میز ۱', cartWith(3), {});
    await queue.remove('میز ۱');
    expect(await store.allTableOrders()).toEqual([]);
  });

  it('the record carries the table name whatever the cart said', async () => {
    await queue.save('میز ۲', { ...cartWith(1), mizName: 'میز ۱' }, {});
    expect((await store.getTableOrderByMiz('میز ۲'))?.cart.mizName).toBe('میز ۲');
    expect(await store.getTableOrderByMiz('میز ۱')).toBeUndefined();
  });

  it('a send marks what it sent on the stored order only, and a table removed meanwhile is removed once it ends', async () => {
    await queue.save('میز ۱', cartWith(2), { l0: '1.000' });
    let printed!: () => void;
    const send = queue.sending('میز ۱', async () => {
      await new Promise<void>((resolve) => (printed = resolve));
      await queue.markSent('میز ۱', { l1: '1.000' });
    });
    expect(queue.isSending('میز ۱')).toBe(true);
    const removed = queue.remove('میز ۱');
    await queue.save('میز ۱', cartWith(2), { l0: '1.000' });
    expect(await store.getTableOrderByMiz('میز ۱')).toBeDefined();
    printed();
    await Promise.all([send, removed]);
    expect(queue.isSending('میز ۱')).toBe(false);
    expect(await store.allTableOrders()).toEqual([]);

    await queue.markSent('میز ۱', { l0: '2.000' });
    expect(await store.allTableOrders()).toEqual([]);
  });

  it('marking lines sent keeps the stored cart and the other lines\' quantities', async () => {
    await queue.save('میز ۱', cartWith(2), { l0: '1.000' });
    await queue.markSent('میز ۱', { l1: '1.000' });
    const stored = await store.getTableOrderByMiz('میز ۱');
    expect([stored?.cart.lines.length, stored?.sentQty]).toEqual([2, { l0: '1.000', l1: '1.000' }]);
  });
});
