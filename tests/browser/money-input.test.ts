// The money field's caret and separator handling in a real engine (headless Chromium): the plain
// logic behind the appMoneyInput directive, bundled into a small page with a right-to-left field.
import assert from 'node:assert/strict';
import { dirname, join } from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { build } from 'esbuild';
import { chromium, type Browser, type Page } from 'playwright-core';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '../..');
const CHROMIUM_FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

const PAGE = `<!doctype html><html lang="fa" dir="rtl"><head><meta charset="utf-8"></head>
<body><input id="money" type="text" inputmode="numeric" dir="rtl"></body></html>`;

let browser: Browser;
let page: Page;
let bundle: string;

async function field(): Promise<{ value: string; start: number | null; end: number | null }> {
  return page.$eval('#money', (el: HTMLInputElement) => ({ value: el.value, start: el.selectionStart, end: el.selectionEnd }));
}

async function setField(value: string, caret: number): Promise<void> {
  await page.$eval(
    '#money',
    (el: HTMLInputElement, [v, c]) => {
      el.value = v as string;
      el.focus();
      el.setSelectionRange(c as number, c as number);
    },
    [value, caret],
  );
}

before(async () => {
  const out = await build({
    entryPoints: [join(ROOT, 'web/sale-core/money-input-caret.ts')],
    bundle: true,
    format: 'iife',
    globalName: 'moneyInput',
    write: false,
    logLevel: 'silent',
  });
  bundle = out.outputFiles[0].text;
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_FLAGS });
  page = await browser.newPage();
});

after(async () => {
  await browser?.close();
});

describe('money input in Chromium', () => {
  beforeEach(async () => {
    await page.setContent(PAGE);
    await page.addScriptTag({ content: bundle });
    await page.evaluate(() => {
      const input = document.getElementById('money') as HTMLInputElement;
      const w = window as unknown as { seen: string[]; moneyInput: { attachMoneyInput(el: HTMLInputElement): () => void } };
      w.seen = [];
      // Registered before the money field's own handler, as a form binding may be: it must still
      // read the formatted text.
      input.addEventListener('input', () => w.seen.push(input.value));
      w.moneyInput.attachMoneyInput(input);
    });
    await page.focus('#money');
  });

  test('typing groups the digits as they come and keeps the caret at the end', async () => {
    await page.keyboard.type('12345');
    assert.deepEqual(await field(), { value: '۱۲,۳۴۵', start: 6, end: 6 });
    assert.deepEqual(await page.evaluate(() => (window as unknown as { seen: string[] }).seen), [
      '۱',
      '۱۲',
      '۱۲۳',
      '۱,۲۳۴',
      '۱۲,۳۴۵',
    ]);
  });

  test('a digit typed in the middle keeps the caret just after it', async () => {
    await setField('۱,۲۳۴', 1);
    await page.keyboard.type('5');
    assert.deepEqual(await field(), { value: '۱۵,۲۳۴', start: 2, end: 2 });
    await page.keyboard.type('6');
    assert.deepEqual(await field(), { value: '۱۵۶,۲۳۴', start: 3, end: 3 });
  });

  test('Persian and Arabic-Indic digits and pasted separators are regrouped', async () => {
    await page.keyboard.insertText('۱۲\u0663۴۵۶۷');
    assert.deepEqual(await field(), { value: '۱,۲۳۴,۵۶۷', start: 9, end: 9 });
    await setField('', 0);
    await page.keyboard.insertText('-1,2,3.4');
    assert.deepEqual(await field(), { value: '-۱,۲۳۴', start: 6, end: 6 });
  });

  const deletions: [string, string, number, string, string, number][] = [
    ['Backspace just after a separator removes it and the digit before it', '۱,۲۳۴', 2, 'Backspace', '۲۳۴', 0],
    ['Backspace after an inner separator regroups the rest', '۱۲,۳۴۵,۶۷۸', 7, 'Backspace', '۱,۲۳۴,۶۷۸', 5],
    ['Delete just before a separator removes it and the digit after it', '۱,۲۳۴', 1, 'Delete', '۱۳۴', 1],
    ['Backspace after a digit deletes only that digit and regroups', '۱,۲۳۴', 3, 'Backspace', '۱۳۴', 1],
  ];
  for (const [label, text, caret, key, value, after] of deletions) {
    test(label, async () => {
      await setField(text, caret);
      await page.keyboard.press(key);
      assert.deepEqual(await field(), { value, start: after, end: after });
    });
  }

  test('an input event on formatted text leaves the text and the caret alone', async () => {
    await setField('۱,۲۳۴', 2);
    await page.$eval('#money', (el: HTMLInputElement) => el.dispatchEvent(new Event('input')));
    assert.deepEqual(await field(), { value: '۱,۲۳۴', start: 2, end: 2 });
  });
});
