import { describe, expect, it } from 'vitest';

import { LineReveal } from './line-reveal';

const line = (clientUuid: string, teadad = '1.000') => ({ clientUuid, teadad });

describe('LineReveal', () => {
  it('names the line a change added or raised, and nothing for a removal or an unchanged cart', () => {
    const reveal = new LineReveal();
    expect(reveal.next([])).toBeNull();
    expect(reveal.next([line('a')])).toBe('a');
    expect(reveal.next([line('a'), line('b')])).toBe('b');
    // A scan of the first item again raises its quantity: that line, not the newest.
    expect(reveal.next([line('a', '2.000'), line('b')])).toBe('a');
    expect(reveal.next([line('a', '2.000'), line('b')])).toBeNull();
    expect(reveal.next([line('b')])).toBeNull();
  });

  it('names the newest line when the whole cart changed at once', () => {
    const reveal = new LineReveal();
    reveal.next([line('a'), line('b')]);
    expect(reveal.next([line('x'), line('y'), line('z')])).toBe('z');
  });
});
