// The money field cases that every engine must pass, and the test page they run on: the plain
// logic behind the appMoneyInput directive bundled into a page with one right-to-left field.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';

import { build } from 'esbuild';

import { REPO_ROOT as ROOT } from './harness';

export interface FieldState {
  value: string;
  start: number | null;
  end: number | null;
}

/** What a test needs of an engine: the page loaded, a field to set, keys to type and press. */
export interface FieldDriver {
  /** Loads the page afresh and focuses the field. */
  load(html: string): Promise<void>;
  /** Sets the field's text and puts the caret at `caret`, as a click would. */
  setField(value: string, caret: number): Promise<void>;
  type(text: string): Promise<void>;
  press(key: 'Backspace' | 'Delete' | 'Tab' | 'Enter'): Promise<void>;
  /** Clicks the field and types the text at once, as a cashier's fingers do. */
  clickAndType(text: string): Promise<void>;
  /** Presses the mouse on the field, types the text while it is still down, then lets it go. */
  typeDuringClick(text: string): Promise<void>;
  /** Runs a script in the page and gives its JSON-able result. */
  evaluate<T>(script: string): Promise<T>;
  close(): Promise<void>;
}

/** The test page with the bundled money field logic attached to `#money`. */
async function moneyInputPage(): Promise<string> {
  const out = await build({
    entryPoints: [join(ROOT, 'web/text/money-input-caret.ts')],
    bundle: true,
    format: 'iife',
    globalName: 'moneyInput',
    write: false,
    logLevel: 'silent',
  });
  const bundle = out.outputFiles[0].text.replace(/<\/script/gi, '<\\/script');
  return `<!doctype html><html lang="fa" dir="rtl"><head><meta charset="utf-8"></head>
<body><button id="before">before</button><input id="money" type="text" inputmode="numeric" dir="rtl" style="width: 300px"><button id="next">next</button>
<script>${bundle}
(() => {
const input = document.getElementById('money');
window.seen = [];
// Registered before the field's own handler, as a form binding may be: it must still read the
// formatted text.
input.addEventListener('input', () => window.seen.push(input.value));
window.changes = [];
input.addEventListener('change', () => window.changes.push(input.value));
moneyInput.attachMoneyInput(input);
input.focus();
})();
</script></body></html>`;
}

const FIELD = `(() => { const el = document.getElementById('money');
  return { value: el.value, start: el.selectionStart, end: el.selectionEnd }; })()`;

/** Defines the money field tests against one engine. */
export function moneyInputSuite(engine: string, start: () => Promise<FieldDriver>): void {
  describe(`money input in ${engine}`, () => {
    let driver: FieldDriver;
    let html: string;
    const field = () => driver.evaluate<FieldState>(FIELD);

    before(async () => {
      html = await moneyInputPage();
      driver = await start();
    });
    after(async () => {
      await driver?.close();
    });
    beforeEach(async () => {
      await driver.load(html);
    });

    test('typing groups the digits as they come and keeps the caret at the end', async () => {
      await driver.type('12345');
      assert.deepEqual(await field(), { value: '۱۲,۳۴۵', start: 6, end: 6 });
      assert.deepEqual(await driver.evaluate('window.seen'), ['۱', '۱۲', '۱۲۳', '۱,۲۳۴', '۱۲,۳۴۵']);
    });

    test('a digit typed in the middle keeps the caret just after it', async () => {
      await driver.setField('۱,۲۳۴', 1);
      await driver.type('5');
      assert.deepEqual(await field(), { value: '۱۵,۲۳۴', start: 2, end: 2 });
      await driver.type('6');
      assert.deepEqual(await field(), { value: '۱۵۶,۲۳۴', start: 3, end: 3 });
    });

    test('Persian and Arabic-Indic digits, a minus and typed separators are regrouped', async () => {
      await driver.type('۱۲\u0663۴۵۶۷');
      assert.deepEqual(await field(), { value: '۱,۲۳۴,۵۶۷', start: 9, end: 9 });
      await driver.setField('', 0);
      await driver.type('-1,2,3');
      assert.deepEqual(await field(), { value: '-۱۲۳', start: 4, end: 4 });
    });

    test('a decimal point stays as typed, so the digits around it never run together', async () => {
      await driver.type('1234.5');
      assert.deepEqual(await field(), { value: '۱,۲۳۴.5', start: 7, end: 7 });
    });

    const deletions: [string, string, number, 'Backspace' | 'Delete', string, number][] = [
      ['Backspace just after a separator removes it and the digit before it', '۱,۲۳۴', 2, 'Backspace', '۲۳۴', 0],
      ['Backspace after an inner separator regroups the rest', '۱۲,۳۴۵,۶۷۸', 7, 'Backspace', '۱,۲۳۴,۶۷۸', 5],
      ['Delete just before a separator removes it and the digit after it', '۱,۲۳۴', 1, 'Delete', '۱۳۴', 1],
      ['Backspace after a digit deletes only that digit and regroups', '۱,۲۳۴', 3, 'Backspace', '۱۳۴', 1],
    ];
    for (const [label, text, caret, key, value, at] of deletions) {
      test(label, async () => {
        await driver.setField(text, caret);
        await driver.press(key);
        assert.deepEqual(await field(), { value, start: at, end: at });
      });
    }

    test('an edit is reported by one change event on Tab and on Enter, a field left untouched by none', async () => {
      await driver.type('250000');
      await driver.press('Tab');
      assert.deepEqual(await driver.evaluate('window.changes'), ['۲۵۰,۰۰۰']);
      await driver.setField('۲۵۰,۰۰۰', 7);
      await driver.type('5');
      await driver.press('Enter');
      await driver.press('Tab');
      await driver.setField('۲,۵۰۰,۰۰۵', 9);
      await driver.press('Tab');
      assert.deepEqual(await driver.evaluate('window.changes'), ['۲۵۰,۰۰۰', '۲,۵۰۰,۰۰۵']);
    });

    // A field showing a figure, not focused, and the ways the focus comes to it before the cashier types.
    const ways: [string, () => Promise<void>][] = [
      ['clicked and typed into at once', () => driver.clickAndType('1000000')],
      ['typed into while the click is still down', () => driver.typeDuringClick('1000000')],
      ['reached by Tab', async () => {
        await driver.evaluate(`document.getElementById('before').focus()`);
        await driver.press('Tab');
        await driver.type('1000000');
      }],
      ['focused by the page', async () => {
        await driver.evaluate(`document.getElementById('money').focus()`);
        await driver.type('1000000');
      }],
    ];
    for (const shown of ['۰', '۲,۵۰۰,۰۰۰']) {
      for (const [way, reach] of ways) {
        test(`a field showing ${shown} ${way} takes the typed figure as the figure`, async () => {
          await driver.evaluate(`(() => { const el = document.getElementById('money'); el.value = ${JSON.stringify(shown)};
            document.getElementById('next').focus(); })()`);
          await reach();
          assert.equal((await field()).value, '۱,۰۰۰,۰۰۰');
          // The next digit goes after the typed ones.
          await driver.type('5');
          assert.deepEqual(await field(), { value: '۱۰,۰۰۰,۰۰۵', start: 10, end: 10 });
          await driver.press('Tab');
          assert.deepEqual(await driver.evaluate('window.changes'), ['۱۰,۰۰۰,۰۰۵']);
        });
      }
    }

    test('a click into the field that already has the focus places the caret, and a digit typed then joins the figure', async () => {
      await driver.evaluate(`(() => { const el = document.getElementById('money'); el.value = '۱,۲۳۴'; el.focus(); })()`);
      await driver.clickAndType('5');
      const { value } = await field();
      assert.equal(value.replace(/,/g, '').length, 5, `the figure became ${value}`);
    });

    test('an input event on formatted text leaves the text and the caret alone', async () => {
      await driver.setField('۱,۲۳۴', 2);
      await driver.evaluate(`document.getElementById('money').dispatchEvent(new Event('input'))`);
      assert.deepEqual(await field(), { value: '۱,۲۳۴', start: 2, end: 2 });
    });
  });
}

/** The script that sets the field's text and caret; shared by the drivers. */
export function setFieldScript(value: string, caret: number): string {
  return `(() => { const el = document.getElementById('money'); el.value = ${JSON.stringify(value)};
    el.focus(); el.setSelectionRange(${caret}, ${caret}); })()`;
}
