import { formatMoneyInput } from './amount-text';
import { reportScriptedEdits } from './scripted-edit-report';
import { attachSelectOnFocus } from './select-on-focus';

const COUNTED = /[0-9\u06f0-\u06f9\u0660-\u0669-]/;

/** The text of a money field after reformatting, with the caret to put back. */
export interface CaretEdit {
  text: string;
  caret: number;
}

/**
 * Reformats a money field's text, keeping the caret after the same digit (or "-") it followed
 * before; null when the text is already formatted and must not be touched.
 */
export function reformatMoneyText(text: string, caret: number | null): CaretEdit | null {
  const before = caret === null ? text : text.slice(0, caret);
  let wanted = 0;
  for (const ch of before) if (COUNTED.test(ch)) wanted++;
  const formatted = formatMoneyInput(text);
  if (formatted === text) return null;
  let at = 0;
  let seen = 0;
  while (seen < wanted && at < formatted.length) {
    if (COUNTED.test(formatted[at])) seen++;
    at++;
  }
  return { text: formatted, caret: at };
}

/**
 * The range a delete key should remove when it would otherwise remove only a separator: the
 * comma and the digit beyond it. Null when the element's own edit is right.
 */
export function separatorDeleteRange(
  text: string,
  start: number,
  end: number,
  inputType: string,
): { start: number; end: number } | null {
  if (start !== end) return null;
  if (inputType === 'deleteContentBackward' && text[start - 1] === ',') {
    return { start: Math.max(0, start - 2), end: start };
  }
  if (inputType === 'deleteContentForward' && text[start] === ',') {
    return { start, end: Math.min(text.length, start + 2) };
  }
  return null;
}

/**
 * Makes an input element a live money field: its figure is selected whenever it takes the focus,
 * so what is typed next replaces it (`attachSelectOnFocus`); separators are regrouped on every
 * input, before any other handler of the event reads the value, and a delete key next to a
 * separator takes the digit beyond it too. The field reports its edit with a change event when it
 * loses the focus or Enter is pressed, in every engine. Gives the function that stops it.
 */
export function attachMoneyInput(input: HTMLInputElement): () => void {
  const stopSelecting = attachSelectOnFocus(input);
  // The regrouping below writes the text by script.
  const reports = reportScriptedEdits(input);
  const onInput = () => {
    reports.edited();
    const edit = reformatMoneyText(input.value, input.selectionStart);
    if (edit === null) return;
    input.value = edit.text;
    if (input.selectionStart !== null) input.setSelectionRange(edit.caret, edit.caret);
  };
  const onBeforeInput = (event: Event) => {
    // An edit already made whole (the first one after the focus came) is no separator's.
    if (event.defaultPrevented) return;
    const { selectionStart, selectionEnd } = input;
    if (selectionStart === null || selectionEnd === null) return;
    const { inputType } = event as InputEvent;
    const range = separatorDeleteRange(input.value, selectionStart, selectionEnd, inputType);
    if (range === null) return;
    if (!event.cancelable) {
      // Chromium deletes a selection made here; it is all that can be done for an edit that
      // cannot be cancelled (during composition, say).
      input.setSelectionRange(range.start, range.end);
      return;
    }
    // WebKit keeps the range it chose before this event, whatever the selection becomes, so the
    // delete is made here and announced as the element's own input would be.
    event.preventDefault();
    input.setRangeText('', range.start, range.end, 'start');
    input.dispatchEvent(new InputEvent('input', { bubbles: true, inputType }));
  };
  input.addEventListener('input', onInput, { capture: true });
  input.addEventListener('beforeinput', onBeforeInput, { capture: true });
  return () => {
    stopSelecting();
    reports.stop();
    input.removeEventListener('input', onInput, { capture: true });
    input.removeEventListener('beforeinput', onBeforeInput, { capture: true });
  };
}
