// The money field in WebKitGTK, the desktop host's engine.
import { moneyInputSuite, setFieldScript } from './money-input-cases';
import { startWebKitSession } from './webkit-session';

const KEYS = { Backspace: '\uE003', Delete: '\uE017', Tab: '\uE004', Enter: '\uE007' } as const;

async function startWebKit() {
  const session = await startWebKitSession();
  const run = (script: string) => session.call('POST', '/execute/sync', { script: `return ${script};`, args: [] });
  const keys = (values: string[]) =>
    session.call('POST', '/actions', {
      actions: [{ type: 'key', id: 'keyboard', actions: values.flatMap((value) => [{ type: 'keyDown', value }, { type: 'keyUp', value }]) }],
    });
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
    evaluate: run,
    close: session.close,
  };
}

moneyInputSuite('WebKitGTK', startWebKit);
