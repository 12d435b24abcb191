import { reportScriptedEdits } from './scripted-edit-report';

/** Keys with which the cashier moves the caret himself; after one the field is edited where he put it. */
const CARET_KEYS = new Set(['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'PageUp', 'PageDown']);

/** The text an edit puts in, or null for one this field leaves to the element. */
function insertedText(event: InputEvent): string | null {
  if (event.inputType.startsWith('delete')) return '';
  if (event.inputType === 'insertText') return event.data;
  if (event.inputType === 'insertFromPaste' || event.inputType === 'insertFromDrop') return event.dataTransfer?.getData('text/plain') ?? event.data;
  return null;
}

/**
 * Makes a field select its whole text whenever it takes the focus, by a click, a tap, Tab or a
 * script, so that what is typed next replaces the figure it showed rather than joining it.
 *
 * Selecting on focus alone is not enough. When the focus comes with a press of the mouse, the
 * engine places the caret where the mouse was once the press ends (WebKit does it on the mouse's
 * release, inside a selection), and on a busy machine keys typed right after the click may come in
 * before that release. So the release that ends the focusing press keeps the selection, and the
 * first edit after the focus came replaces the whole text wherever the caret then stands, until
 * the caret is placed otherwise (by a press in the field while it has the focus, a caret key, or
 * the page's own script). An edit this field makes itself is reported with a change event when
 * the field is left or Enter is pressed, as the element's own would be. Gives the function that
 * stops it.
 */
export function attachSelectOnFocus(input: HTMLInputElement): () => void {
  /** The focus came and the cashier has neither edited the text nor placed the caret since. */
  let fresh = false;
  /** A press of the mouse or a finger is giving the field its focus. */
  let focusingPress = false;

  const selectAll = () => input.setSelectionRange(0, input.value.length);
  const onFocus = () => {
    fresh = true;
    selectAll();
  };
  const onMouseDown = () => {
    const focused = input.ownerDocument.activeElement === input;
    focusingPress = !focused;
    if (focused) fresh = false;
  };
  const onMouseUp = (event: MouseEvent) => {
    if (!focusingPress) return;
    focusingPress = false;
    // The release must not put the caret where the mouse was: the selection, or the caret after
    // what was typed meanwhile, stays.
    event.preventDefault();
    if (fresh) selectAll();
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (CARET_KEYS.has(event.key)) fresh = false;
  };
  // The engine's own caret of the focusing press is no one's choice; any other caret is.
  const onSelectionChange = () => {
    if (!fresh || focusingPress || input.ownerDocument.activeElement !== input) return;
    if (input.selectionStart !== 0 || input.selectionEnd !== input.value.length) fresh = false;
  };
  const onBeforeInput = (event: Event) => {
    if (!fresh) return;
    fresh = false;
    if (input.selectionStart === 0 && input.selectionEnd === input.value.length) return;
    const text = insertedText(event as InputEvent);
    if (text === null || !event.cancelable) {
      // Chromium edits a selection made here; it is all that can be done for such an edit.
      selectAll();
      return;
    }
    // WebKit keeps the range it chose before this event, whatever the selection becomes, so the
    // whole text is replaced here and announced as the element's own edit would be.
    event.preventDefault();
    input.setRangeText(text, 0, input.value.length, 'end');
    reports.edited();
    input.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: (event as InputEvent).inputType, data: text }));
  };
  const onBlur = () => {
    fresh = false;
    focusingPress = false;
  };

  // In the capture phase, heard before the field's other handlers (the money field's own
  // before-input among them).
  const listeners: [EventTarget, string, (event: never) => void][] = [
    [input, 'focus', onFocus],
    [input, 'mousedown', onMouseDown],
    [input, 'mouseup', onMouseUp],
    [input, 'keydown', onKeyDown],
    [input, 'beforeinput', onBeforeInput],
    [input, 'blur', onBlur],
    [input.ownerDocument, 'selectionchange', onSelectionChange],
  ];
  for (const [target, type, listener] of listeners) target.addEventListener(type, listener as EventListener, true);
  const reports = reportScriptedEdits(input);
  return () => {
    for (const [target, type, listener] of listeners) target.removeEventListener(type, listener as EventListener, true);
    reports.stop();
  };
}
