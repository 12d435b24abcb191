import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { enterOn, expectTabStaysInside, inBrowser } from '../../ui/testing/modal-keys';
import { NumericKeypadDialogComponent } from './numeric-keypad-dialog';

@Component({
  imports: [NumericKeypadDialogComponent],
  template: `
    <input data-search />
    <app-numeric-keypad-dialog unit="کیلوگرم" item="سیب" (submitted)="events.push('submitted ' + $event)"
                               (cancelled)="events.push('cancelled')" (scanned)="events.push('scanned ' + $event)" />
  `,
})
class Host {
  readonly events: string[] = [];
}

describe('NumericKeypadDialogComponent', () => {
  async function render() {
    const fixture = TestBed.createComponent(Host);
    await fixture.whenStable();
    const el = fixture.nativeElement as HTMLElement;
    const $ = <T extends HTMLElement>(selector: string) => el.querySelector<T>(selector)!;
    const value = async () => {
      await fixture.whenStable();
      return $('[data-keypad-value]').textContent?.trim();
    };
    /** Keys to whatever has the focus, stamped `gap` ms apart from `from` on, as a hand or a scanner types them. */
    const burst = (keys: readonly string[], from = 0, gap = 5) => {
      keys.forEach((key, i) => {
        const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
        Object.defineProperty(event, 'timeStamp', { value: from + i * gap });
        (document.activeElement ?? document.body).dispatchEvent(event);
      });
    };
    return { fixture, host: fixture.componentInstance, el, $, value, burst };
  }

  it('takes the focus when it opens', async () => {
    const { $ } = await render();
    expect(document.activeElement).toBe($('[role=dialog]'));
  });

  it('hands a scanned code on and keeps the weight typed before it', async () => {
    const { host, value, burst, fixture } = await render();
    burst(['1', '.', '5'], 0, 200);
    expect(await value()).toBe('۱.۵ کیلوگرم');
    // A scanner's next item arrives while the keypad waits for the weight.
    burst([...'6260100000011', 'Enter'], 2000);
    expect(host.events).toEqual(['scanned 6260100000011']);
    expect(await value()).toBe('۱.۵ کیلوگرم');
    await fixture.whenStable();
  });

  describe.runIf(inBrowser)('with the keyboard', () => {
    it.each<[string, string, string[], string]>([
      ['cancel', '[data-keypad-cancel]', ['cancelled'], '۲ کیلوگرم'],
      ['confirm', '[data-keypad-ok]', ['submitted 2.000'], '۲ کیلوگرم'],
      ['a digit', '[data-key="7"]', [], '۲۷ کیلوگرم'],
      ['the dialog itself', '[role=dialog]', ['submitted 2.000'], '۲ کیلوگرم'],
    ])('Enter on %s does only that', async (_name, selector, events, shown) => {
      const { host, $, value, burst } = await render();
      burst(['2']);
      await value();
      await enterOn($(selector));
      expect(host.events).toEqual(events);
      expect(await value()).toBe(shown);
    });

    it('Tab and Shift+Tab stay inside the keypad', async () => {
      const { $ } = await render();
      await expectTabStaysInside($('[role=dialog]'));
    });
  });
});
