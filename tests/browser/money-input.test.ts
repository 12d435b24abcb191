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
    clickAndType: async (text) => {
      await page.click('#money');
      await page.keyboard.type(text);
    },
    typeDuringClick: async (text) => {
      const box = (await page.locator('#money').boundingBox())!;
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down();
      await page.keyboard.type(text);
      await page.mouse.up();
    },
    evaluate: (script) => page.evaluate(script),
    close: () => browser.close(),
  };
});
