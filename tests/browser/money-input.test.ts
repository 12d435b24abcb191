// The money field in headless Chromium.
import { launchChromium } from './harness';
import { moneyInputSuite, setFieldScript } from './money-input-cases';

moneyInputSuite('Chromium', async () => {
  const browser = await launchChromium();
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
