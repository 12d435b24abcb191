import { DestroyRef, Directive, ElementRef, inject } from '@angular/core';

import { attachSelectOnFocus } from './select-on-focus';

/** A field whose text is selected whenever it takes the focus, so what is typed next replaces it; money fields have it already. */
@Directive({ selector: 'input[appSelectOnFocus]' })
export class SelectOnFocusDirective {
  constructor() {
    const detach = attachSelectOnFocus(inject<ElementRef<HTMLInputElement>>(ElementRef).nativeElement);
    inject(DestroyRef).onDestroy(detach);
  }
}
