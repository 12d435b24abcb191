// The money field in WebKitGTK, the desktop host's engine.
import { moneyInputSuite, setFieldScript } from './money-input-cases';
import { startWebKitSession } from './webkit-session';

const KEYS = { Backspace: '\uE003', Delete: '\uE017', Tab: '\uE004', Enter: '\uE007' } as const;
/** The key a WebDriver element reference is named by. */
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

async function startWebKit() {
  const session = await startWebKitSession();
  const run = (script: string) => session.call('POST', '/execute/sync', { script: `return ${script};`, args: [] });
  const keyActions = (values: string[]) => values.flatMap((value) => [{ type: 'keyDown', value }, { type: 'keyUp', value }]);
  const keys = (values: string[]) => session.call('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: keyActions(values) }] });
  const pause = (ticks: number) => Array.from({ length: ticks }, () => ({ type: 'pause', duration: 0 }));
  /**
   * The mouse pressed on the field's middle and the keys typed in one go, tick by tick: the keys
   * after the release, or while the mouse is still down.
   */
  const pressAndType = async (text: string, during: boolean) => {
    const found = await session.call('POST', '/element', { using: 'css selector', value: '#money' });
    const origin = { [ELEMENT]: found[ELEMENT] };
    const typed = keyActions([...text]);
    const mouse = [
      { type: 'pointerMove', origin, x: 0, y: 0, duration: 0 },
      { type: 'pointerDown', button: 0 },
      ...(during ? pause(typed.length) : []),
      { type: 'pointerUp', button: 0 },
    ];
    await session.call('POST', '/actions', {
      actions: [
        { type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: mouse },
        { type: 'key', id: 'keyboard', actions: [...pause(during ? 2 : mouse.length), ...typed] },
      ],
    });
    await session.call('DELETE', '/actions');
  };
  return {
    load: async (html: string) => {
      await session.call('POST', '/url', { url: `data:text/html;charset=utf-8,${encodeURIComponent(html)}` });
    },
    setField: async (value: string, caret: number) => {
      await run(setFieldScript(value, caret));
    },
    type: async (text: string) => {
      await keys([...text]);
    },
    press: async (key: keyof typeof KEYS) => {
      await keys([KEYS[key]]);
    },
    clickAndType: (text: string) => pressAndType(text, false),
    typeDuringClick: (text: string) => pressAndType(text, true),
    evaluate: run,
    close: session.close,
  };
}

moneyInputSuite('WebKitGTK', startWebKit);
