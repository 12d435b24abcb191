import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { figureRefusal, readTypedMoney } from '../text';
import { MoneyFieldComponent } from './money-field';

/** An owner as the pages have one: it reads the figure, keeps the amount or names the refusal. */
@Component({
  imports: [MoneyFieldComponent],
  template: `
    <div class="box">
      <label
        appMoneyField
        class="field"
        name="amount"
        [value]="amount()"
        [take]="take"
        [refusal]="refusal()"
        [showRead]="showRead()"
      >
        <span>مبلغ (ریال)</span>
      </label>
    </div>
  `,
})
class Owner {
  readonly amount = signal('0');
  readonly refusal = signal<string | null>(null);
  readonly showRead = signal<'commit' | 'edit'>('commit');
  readonly take = (typed: string): string | null => {
    const reading = readTypedMoney(typed);
    this.refusal.set(reading.ok ? null : figureRefusal('مبلغ', reading.problem));
    if (reading.ok) this.amount.set(reading.value);
    return reading.ok ? reading.value : null;
  };
}

describe('MoneyFieldComponent', () => {
  async function render(showRead: 'commit' | 'edit') {
    const fixture = TestBed.createComponent(Owner);
    fixture.componentInstance.showRead.set(showRead);
    await fixture.whenStable();
    const el = fixture.nativeElement as HTMLElement;
    const field = el.querySelector<HTMLInputElement>('input[name=amount]')!;
    const state = () => ({
      held: fixture.componentInstance.amount(),
      shown: field.value,
      invalid: field.getAttribute('aria-invalid'),
      alerts: [...el.querySelectorAll('.box > [role=alert]')].map((alert) =>
        alert.textContent?.trim(),
      ),
    });
    async function type(text: string, commit = false) {
      field.value = text;
      field.dispatchEvent(new Event('input', { bubbles: true }));
      if (commit) field.dispatchEvent(new Event('change', { bubbles: true }));
      await fixture.whenStable();
      return state();
    }
    return { el, type };
  }

  const FRACTION = '«مبلغ» باید عدد صحیح باشد؛ ممیز پذیرفته نمیشود.';
  const taken = (held: string, shown: string) => ({ held, shown, invalid: 'false', alerts: [] });

  it.each([
    ['a typed figure is taken', 'commit', '7500', false, taken('7500', '۷,۵۰۰')],
    [
      'a figure that reads as the amount held keeps its text until the field is committed',
      'commit',
      '۰۰',
      false,
      taken('0', '۰۰'),
    ],
    ['a committed figure is shown as read', 'commit', '۰۰', true, taken('0', '۰')],
    [
      'a field whose sums follow the typing shows the figure as read at once',
      'edit',
      '۰۰',
      false,
      taken('0', '۰'),
    ],
    [
      'a refused figure keeps its text as typed beside the refusal naming the field',
      'commit',
      '12.5',
      true,
      { held: '0', shown: '12.5', invalid: 'true', alerts: [FRACTION] },
    ],
  ] as const)('%s', async (_, showRead, typed, commit, after) => {
    const { type } = await render(showRead);
    expect(await type(typed, commit)).toEqual(after);
  });

  it('clears the refusal once a figure is taken, and the refusal stays out of the label', async () => {
    const { el, type } = await render('commit');
    await type('1e6');
    expect(el.querySelector('label')!.textContent?.trim()).toBe('مبلغ (ریال)');
    expect(await type('1000', true)).toEqual(taken('1000', '۱,۰۰۰'));
  });
});
