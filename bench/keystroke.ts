// The time of one keystroke in a page's search box: the text put in and its input event sent, until
// change detection has settled and the page is laid out.
import type { ApplicationRef } from '@angular/core';

export async function timeKeystroke(field: HTMLInputElement, text: string, appRef: ApplicationRef): Promise<number> {
  const start = performance.now();
  field.value = text;
  field.dispatchEvent(new Event('input'));
  await appRef.whenStable();
  void document.body.offsetHeight;
  return performance.now() - start;
}
