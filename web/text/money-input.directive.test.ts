import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { MoneyInputDirective } from './index';

@Component({
  imports: [MoneyInputDirective],
  template: `@if (shown()) {<input appMoneyInput dir="rtl" (input)="seen = field.value" #field />}`,
})
class MoneyField {
  readonly shown = signal(true);
  seen = '';
}

describe('MoneyInputDirective', () => {
  it('reformats before the page reads the value, and stops when removed', async () => {
    const fixture = TestBed.createComponent(MoneyField);
    await fixture.whenStable();
    const input = (fixture.nativeElement as HTMLElement).querySelector('input') as HTMLInputElement;
    input.value = '12345';
    input.setSelectionRange(5, 5);
    input.dispatchEvent(new Event('input'));
    expect(fixture.componentInstance.seen).toBe('۱۲,۳۴۵');
    expect(input.selectionStart).toBe(6);

    fixture.componentInstance.shown.set(false);
    await fixture.whenStable();
    input.value = '12345';
    input.dispatchEvent(new Event('input'));
    expect(input.value).toBe('12345');
  });
});

describe('MoneyInputDirective deleting next to a separator', () => {
  async function fieldAt(text: string, caret: number) {
    const fixture = TestBed.createComponent(MoneyField);
    await fixture.whenStable();
    const input = (fixture.nativeElement as HTMLElement).querySelector('input') as HTMLInputElement;
    input.value = text;
    input.setSelectionRange(caret, caret);
    return { fixture, input };
  }

  it.each([
    ['deleteContentBackward', 2, '۲۳۴', 0],
    ['deleteContentForward', 1, '۱۳۴', 1],
  ])('%s removes the comma and the digit beyond it and tells the page', async (inputType, caret, value, after) => {
    const { fixture, input } = await fieldAt('۱,۲۳۴', caret);
    const event = new InputEvent('beforeinput', { inputType, cancelable: true, bubbles: true });
    input.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect([input.value, input.selectionStart, input.selectionEnd]).toEqual([value, after, after]);
    expect(fixture.componentInstance.seen).toBe(value);
  });

  it('only selects the comma and the digit when the delete cannot be cancelled', async () => {
    const { input } = await fieldAt('۱,۲۳۴', 2);
    input.dispatchEvent(new InputEvent('beforeinput', { inputType: 'deleteContentBackward', cancelable: false }));
    expect([input.value, input.selectionStart, input.selectionEnd]).toEqual(['۱,۲۳۴', 0, 2]);
  });

  it('leaves other deletes to the element', async () => {
    const { input } = await fieldAt('۱,۲۳۴', 3);
    const event = new InputEvent('beforeinput', { inputType: 'deleteContentBackward', cancelable: true });
    input.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(false);
    expect(input.value).toBe('۱,۲۳۴');
  });
});
