import { ghabzUsedQty, scaledDecimal } from './ghabz-used-qty';
import { makeGhabz, makeHavaleBaz } from './testing/fixtures';

describe('ghabzUsedQty', () => {
  const pulledAt = '2026-01-01T08:00:00.000Z';
  const before = '2026-01-01T07:59:59.999Z';
  const after = '2026-01-01T08:00:00.001Z';
  const draft = makeHavaleBaz('H1', [['L1', '10']], { pulledAt });

  it('counts pending, error and slips accepted after the pull; ignores those accepted before it and dropped ones', () => {
    const slips = [
      makeGhabz('H1', [['L1', '1.5']], { syncStatus: 'pending', createdAt: before }),
      makeGhabz('H1', [['L1', '0.1'], ['L2', '2']], { syncStatus: 'error', createdAt: before }),
      makeGhabz('H1', [['L1', '0.2']], { syncStatus: 'sent', createdAt: after }),
      makeGhabz('H1', [['L1', '100']], { syncStatus: 'sent', createdAt: before }),
      makeGhabz('H1', [['L1', '100']], { syncStatus: 'sent', createdAt: pulledAt }),
      makeGhabz('H1', [['L1', '100']], { syncStatus: 'dropped', createdAt: after }),
      // Made before the pull, accepted after it: the pull may not have carried it.
      makeGhabz('H1', [['L1', '0.3']], { syncStatus: 'sent', createdAt: before, sentAt: after }),
      makeGhabz('H1', [['L1', '100']], { syncStatus: 'sent', createdAt: before, sentAt: before }),
    ];
    expect(ghabzUsedQty(slips, [draft])).toEqual(
      new Map([
        ['L1', 2.1],
        ['L2', 2],
      ]),
    );
  });

  it('a sent slip of a draft that was not given always counts', () => {
    const slip = makeGhabz('H2', [['L5', '3']], { syncStatus: 'sent', createdAt: before });
    expect(ghabzUsedQty([slip], [draft]).get('L5')).toBe(3);
    expect(ghabzUsedQty([slip], [makeHavaleBaz('H2', [], { pulledAt: undefined as never })]).get('L5')).toBe(3);
  });

  it.each<[unknown, bigint | null]>([
    ['2', 2_000_000n],
    ['1.5', 1_500_000n],
    ['.5', 500_000n],
    ['-0.25', -250_000n],
    [2.5, 2_500_000n],
    [0.1, 100_000n],
    ['', null],
    ['.', null],
    ['1e3', null],
    ['abc', null],
    [null, null],
    [Number.NaN, null],
  ])('reads %s as a scaled decimal', (value, expected) => {
    expect(scaledDecimal(value)).toBe(expected);
  });
});
