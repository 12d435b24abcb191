import { afterEach, describe, expect, test, vi } from 'vitest';

import { htmlToEscPos } from './html-to-escpos';

describe('htmlToEscPos', () => {
  afterEach(() => vi.restoreAllMocks());

  test.each([16, 10, 0, Number.NaN])('%s mm fails before anything is laid out', async (widthMm) => {
    const createElement = vi.spyOn(document, 'createElement');
    await expect(htmlToEscPos('<p>x</p>', { widthMm, dpi: 203, cut: true })).rejects.toThrow('printed width too small');
    expect(createElement).not.toHaveBeenCalled();
  });
});
