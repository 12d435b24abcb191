// The money field in headless Chromium.
import { chromium } from 'playwright-core';

import { moneyInputSuite, setFieldScript } from './money-input-cases';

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

moneyInputSuite('Chromium', async () => {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_FLAGS });
  const page = await browser.newPage();
  return {
    load: (html) => page.setContent(html),
    setField: (value, caret) => page.evaluate(setFieldScript(value, caret)),
    type: (text) => page.keyboard.type(text),
    press: (key) => page.keyboard.press(key),
    evaluate: (script) => page.evaluate(script),
    close: () => browser.close(),
  };
});
