import { DestroyRef, Directive, ElementRef, inject } from '@angular/core';

import { attachMoneyInput } from './money-input-caret';

/** A money field with live thousands separators that keeps the caret where the operator typed. */
@Directive({ selector: 'input[appMoneyInput]' })
export class MoneyInputDirective {
  constructor() {
    const detach = attachMoneyInput(inject<ElementRef<HTMLInputElement>>(ElementRef).nativeElement);
    inject(DestroyRef).onDestroy(detach);
  }
}
