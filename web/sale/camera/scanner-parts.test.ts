import { describe, expect, it } from 'vitest';

import { cameraScanOffered } from './browser-camera';
import { cameraErrorMessage, CAMERA_DENIED, CAMERA_FAILED, CAMERA_MISSING } from './camera-start';
import { scannerMessage } from './scanner-message';

describe('cameraScanOffered', () => {
  const coarse = (q: string) => ({ matches: q === '(pointer: coarse)' });
  const fine = () => ({ matches: false });
  it.each([
    ['no camera capture', false, true, coarse, false],
    ['the Android shell', true, true, fine, true],
    ['a coarse pointer', true, false, coarse, true],
    ['a mouse', true, false, fine, false],
    ['no media queries', true, false, null, false],
  ])('%s', (_case, camera, android, match, expected) => {
    expect(cameraScanOffered(camera, android, match)).toBe(expected);
  });
});

describe('cameraErrorMessage', () => {
  it.each([
    ['NotAllowedError', CAMERA_DENIED],
    ['SecurityError', CAMERA_DENIED],
    ['NotFoundError', CAMERA_MISSING],
    ['OverconstrainedError', CAMERA_MISSING],
    ['NotReadableError', CAMERA_FAILED],
    [undefined, CAMERA_FAILED],
  ])('%s', (name, expected) => {
    expect(cameraErrorMessage(name ? new DOMException('x', name) : new Error('x'))).toBe(expected);
  });
});

describe('scannerMessage', () => {
  const base = { starting: false, error: null, last: null, count: 0 };
  it.each([
    ['starting', { ...base, starting: true }, 'در حال روشن کردن دوربین…', 'hint'],
    ['waiting for a code', base, 'بارکد را داخل کادر بگیرید.', 'hint'],
    ['the error wins', { ...base, error: 'E', last: { ok: true, message: 'M' } }, 'E', 'error'],
    ['a first success', { ...base, last: { ok: true, message: 'شیر' }, count: 1 }, 'شیر', 'success'],
    ['later successes count', { ...base, last: { ok: true, message: 'شیر' }, count: 12 }, 'شیر، ۱۲ اسکن', 'success'],
    ['a failure has no count', { ...base, last: { ok: false, message: 'نیست' }, count: 3 }, 'نیست', 'failure'],
  ])('%s', (_case, state, text, tone) => {
    expect(scannerMessage(state)).toEqual({ text, tone });
  });
});
