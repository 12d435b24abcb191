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
