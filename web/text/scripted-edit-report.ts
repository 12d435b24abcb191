/**
 * WebKit takes a value set by script as the field's committed one, so a field whose text a script
 * writes would report no change at all when it is left. An edit marked here (`edited`) and not yet
 * reported is announced with a change event, once, when the field is left or Enter is pressed, as
 * the element's own edit would be; a change event that comes meanwhile reports it already.
 */
export function reportScriptedEdits(input: HTMLInputElement): { edited(): void; stop(): void } {
  let unreported = false;
  const report = () => {
    if (!unreported) return;
    unreported = false;
    input.dispatchEvent(new Event('change', { bubbles: true }));
  };
  const onChange = () => (unreported = false);
  const onKeyUp = (event: KeyboardEvent) => {
    if (event.key === 'Enter') report();
  };
  input.addEventListener('change', onChange, { capture: true });
  input.addEventListener('blur', report);
  input.addEventListener('keyup', onKeyUp);
  return {
    edited: () => (unreported = true),
    stop: () => {
      input.removeEventListener('change', onChange, { capture: true });
      input.removeEventListener('blur', report);
      input.removeEventListener('keyup', onKeyUp);
    },
  };
}
