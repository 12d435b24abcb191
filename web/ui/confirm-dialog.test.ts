import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { enterOn, expectTabStaysInside, inBrowser } from './testing/modal-keys';
import { ConfirmDialogComponent } from './confirm-dialog';

@Component({
  imports: [ConfirmDialogComponent],
  template: `
    @if (open()) {
      <app-confirm-dialog [message]="message()" [note]="note()" [danger]="danger()"
                          (confirm)="confirmed = confirmed + 1" (cancel)="cancelled = cancelled + 1" />
    }
  `,
})
class Host {
  readonly open = signal(true);
  readonly message = signal('سبد خالی شود؟');
  readonly note = signal<string | null>(null);
  readonly danger = signal(false);
  confirmed = 0;
  cancelled = 0;
}

function key(target: EventTarget, key: string, repeat = false): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { key, repeat, bubbles: true, cancelable: true });
  target.dispatchEvent(event);
  return event;
}

describe('ConfirmDialogComponent', () => {
  async function render() {
    const fixture = TestBed.createComponent(Host);
    await fixture.whenStable();
    const el = fixture.nativeElement as HTMLElement;
    const buttons = () => [...el.querySelectorAll<HTMLButtonElement>('.actions button')];
    return { fixture, host: fixture.componentInstance, el, buttons };
  }

  it('renders title, message and the two buttons with their default texts', async () => {
    const { el, buttons } = await render();
    expect(el.querySelector('.dialog h2')?.textContent).toBe('تأیید');
    expect(el.querySelector('p.message')?.textContent).toBe('سبد خالی شود؟');
    expect(buttons().map((b) => b.textContent)).toEqual(['انصراف (Esc)', 'تأیید (Enter)']);
    // The keys are key hints, which a touch screen does not show.
    expect(buttons().map((b) => b.querySelector('.key-hint')?.textContent)).toEqual([' (Esc)', ' (Enter)']);
    expect(buttons()[0].className).toBe('pos-btn pos-btn--ghost');
    expect(buttons()[1].classList.contains('pos-btn--primary')).toBe(true);
  });

  it.each([
    [null, false],
    ['', false],
    ['یادداشت', true],
  ])('a note of %j shows a note paragraph: %s', async (note, shown) => {
    const { fixture, host, el } = await render();
    host.note.set(note);
    host.message.set('');
    await fixture.whenStable();
    expect(!!el.querySelector('p.note.muted')).toBe(shown);
    expect(el.querySelector('p.message')?.textContent).toBe('');
  });

  it('the danger look replaces the primary look on the confirm button only', async () => {
    const { fixture, host, buttons } = await render();
    host.danger.set(true);
    await fixture.whenStable();
    expect(buttons()[1].classList.contains('pos-btn--danger')).toBe(true);
    expect(buttons()[1].classList.contains('pos-btn--primary')).toBe(false);
    expect(buttons()[0].className).toBe('pos-btn pos-btn--ghost');
  });

  it('Enter confirms from the dialog and from outside it, and a held Enter confirms once', async () => {
    const { host, el } = await render();
    expect(document.activeElement).toBe(el.querySelector('.dialog'));
    const enter = key(document.activeElement!, 'Enter');
    expect(enter.defaultPrevented).toBe(true);
    expect([host.confirmed, host.cancelled]).toEqual([1, 0]);

    const repeat = key(document.body, 'Enter', true);
    key(document.body, 'Enter', true);
    expect(repeat.defaultPrevented).toBe(true);
    expect(host.confirmed).toBe(1);

    key(document.body, 'Enter');
    expect(host.confirmed).toBe(2);
  });

  it('leaves an Enter on either of its buttons to that button', async () => {
    const { host, buttons } = await render();
    for (const button of buttons()) {
      const enter = key(button, 'Enter');
      expect(enter.defaultPrevented).toBe(false);
      // Held down, the button is not pressed again.
      expect(key(button, 'Enter', true).defaultPrevented).toBe(true);
    }
    expect([host.confirmed, host.cancelled]).toEqual([0, 0]);
  });

  it('takes the focus when it opens and gives it back when it closes', async () => {
    const outside = document.body.appendChild(document.createElement('button'));
    outside.focus();
    const { fixture, host, el } = await render();
    expect(document.activeElement).toBe(el.querySelector('.dialog'));
    host.open.set(false);
    await fixture.whenStable();
    expect(document.activeElement).toBe(outside);
    outside.remove();
  });

  describe.runIf(inBrowser)('with the keyboard', () => {
    it('Enter on each button does only what that button says', async () => {
      for (const [index, expected] of [[0, [0, 1]], [1, [1, 0]]] as const) {
        const { fixture, host, buttons } = await render();
        await enterOn(buttons()[index]);
        expect([host.confirmed, host.cancelled]).toEqual(expected);
        fixture.destroy();
      }
    });

    it('Tab and Shift+Tab stay inside the dialog', async () => {
      const { el } = await render();
      await expectTabStaysInside(el.querySelector<HTMLElement>('.dialog')!);
    });
  });

  it('Escape cancels and goes no further than the question; other keys are ignored', async () => {
    const { host } = await render();
    const seen: string[] = [];
    const listener = (e: KeyboardEvent) => seen.push(e.key);
    document.addEventListener('keydown', listener);
    key(document.body, 'Escape');
    key(document.body, 'a');
    key(document.body, ' ');
    document.removeEventListener('keydown', listener);
    expect([host.confirmed, host.cancelled]).toEqual([0, 1]);
    expect(seen).toEqual(['a', ' ']);
  });

  it('an Enter goes on to other document listeners', async () => {
    await render();
    const seen: string[] = [];
    const listener = (e: KeyboardEvent) => seen.push(e.key);
    document.addEventListener('keydown', listener);
    key(document.body, 'Enter');
    document.removeEventListener('keydown', listener);
    expect(seen).toEqual(['Enter']);
  });

  it('the backdrop cancels; a click inside the card does nothing; the buttons emit once each', async () => {
    const { host, el, buttons } = await render();
    (el.querySelector('.dialog h2') as HTMLElement).click();
    (el.querySelector('.dialog') as HTMLElement).click();
    expect([host.confirmed, host.cancelled]).toEqual([0, 0]);
    (el.querySelector('.backdrop') as HTMLElement).click();
    expect(host.cancelled).toBe(1);
    buttons()[1].click();
    buttons()[0].click();
    expect([host.confirmed, host.cancelled]).toEqual([1, 2]);
  });

  it('stays until the caller removes it, and stops listening then', async () => {
    const { fixture, host } = await render();
    key(document.body, 'Enter');
    key(document.body, 'Enter');
    expect(host.confirmed).toBe(2);
    host.open.set(false);
    await fixture.whenStable();
    key(document.body, 'Enter');
    key(document.body, 'Escape');
    expect([host.confirmed, host.cancelled]).toEqual([2, 0]);
  });
});
