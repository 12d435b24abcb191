import { describe, expect, test } from 'vitest';

import { rewriteStyles } from './rewrite-styles';

describe('rewriteStyles', () => {
  test.each([
    ['html, body { margin: 0; }', '.rr { margin: 0; }'],
    ['html ,\n  body{margin:0}', '.rr{margin:0}'],
    ['body { width: 72mm; }', '.rr { width: 72mm; }'],
    ['body.tpl-bozorg .grid { font-size: 13px; }', '.rr.tpl-bozorg .grid { font-size: 13px; }'],
    ['@page { size: 80mm auto; margin: 0; }\nbody{}', '\n.rr{}'],
    ['@page{margin:0}', ''],
    ['.body-text, tbody td, #body, .x-body { color: #000; }', '.body-text, tbody td, #body, .x-body { color: #000; }'],
    ['html, body { margin: 0; } body { padding: 0; }', '.rr { margin: 0; } .rr { padding: 0; }'],
  ])('%j becomes %j', (css, rewritten) => {
    expect(rewriteStyles([css])).toBe(rewritten);
  });

  test('style elements are joined in order with line breaks', () => {
    expect(rewriteStyles(['body { a: 1 }', '.x { b: 2 }', 'body.calib { c: 3 }'])).toBe(
      '.rr { a: 1 }\n.x { b: 2 }\n.rr.calib { c: 3 }',
    );
  });
});
