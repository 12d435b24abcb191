import type { CartLine, Istgah, Kala } from '../../../store';
import { planKitchenSend } from './kitchen-send';

const kala = (id: number, groupId: number | null) => ({ id, groupId }) as unknown as Kala;
const line = (clientUuid: string, kalaId: number, teadad: string) =>
  ({ clientUuid, kalaId, teadad, kalaName: `k${kalaId}`, vahedName: 'پرس' }) as unknown as CartLine;
const station = (name: string, groups: number[]) => ({ name, kalaGroupIds: groups }) as unknown as Istgah;

const kalaList = [kala(1, 5), kala(2, 1), kala(3, 9), kala(4, null)];
const stations = [station('آشپزخانه', [5]), station('بار', [1]), station('دوم', [5, 1])];

describe('planKitchenSend', () => {
  it.each([
    ['raised from 2 to 5 sends the difference', '5.000', { a: '2.000' }, [['آشپزخانه', '3.000']]],
    ['lowered below what was sent sends nothing', '1.000', { a: '2.000' }, []],
    ['nothing new sends nothing', '2.000', { a: '2.000' }, []],
    ['a new line sends all of it', '1.500', {}, [['آشپزخانه', '1.500']]],
  ])('%s', (_case, teadad, sent, tickets) => {
    const plan = planKitchenSend([line('a', 1, teadad)], sent, kalaList, stations);
    expect(plan.tickets.map((t) => [t.istgah.name, ...t.lines.map((l) => l.teadad)])).toEqual(tickets);
    expect(plan.sentAfter).toEqual({ a: teadad });
  });

  it('only the first station serving a group gets the line; lines no station serves count as sent', () => {
    const plan = planKitchenSend(
      [line('a', 1, '1.000'), line('b', 2, '2.000'), line('c', 3, '1.000'), line('d', 4, '1.000'), line('e', 99, '1.000')],
      {},
      kalaList,
      stations,
    );
    expect(plan.tickets.map((t) => [t.istgah.name, t.lineIds])).toEqual([
      ['آشپزخانه', ['a']],
      ['بار', ['b']],
    ]);
    expect(plan.settledIds).toEqual(['c', 'd', 'e']);
  });
});
