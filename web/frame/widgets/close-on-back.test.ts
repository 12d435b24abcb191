import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { describe, expect, it, onTestFinished, vi } from 'vitest';

import { DetailsOnBackDirective } from './close-on-back';
import { OverlayBackStack, type OverlayClose, type OverlayOptions } from './overlay-back-stack';

@Component({
  imports: [DetailsOnBackDirective],
  template: `<details appDetailsOnBack><summary>بخشها</summary><div>منو</div></details>`,
})
class Menu {}

describe('DetailsOnBackDirective', () => {
  async function mount() {
    const places: OverlayClose[] = [];
    const options: (OverlayOptions | undefined)[] = [];
    const release = vi.fn();
    const stack = { register: vi.fn((close: OverlayClose, given?: OverlayOptions) => (places.push(close), options.push(given), release)) };
    TestBed.configureTestingModule({ providers: [{ provide: OverlayBackStack, useValue: stack }] });
    const fixture = TestBed.createComponent(Menu);
    await fixture.whenStable();
    const details = (fixture.nativeElement as HTMLElement).querySelector('details')!;
    /** Opens or closes it as a click on its summary does, and waits for its toggle. */
    const toggle = (open: boolean) =>
      new Promise<void>((resolve) => {
        details.addEventListener('toggle', () => resolve(), { once: true });
        details.open = open;
      });
    return { fixture, details, places, options, release, toggle };
  }

  it('takes a place on the back stack only while it is open; Back closes it', async () => {
    const { details, places, release, toggle } = await mount();
    expect(places).toHaveLength(0);
    await toggle(true);
    expect(places).toHaveLength(1);
    places[0]('back');
    expect(details.open).toBe(false);
    await new Promise((resolve) => details.addEventListener('toggle', resolve, { once: true }));
    // The stack let it go itself: nothing is released twice.
    expect(release).not.toHaveBeenCalled();
  });

  it('gives its place up when it is closed by its own toggle or goes away open', async () => {
    const { fixture, places, release, toggle } = await mount();
    await toggle(true);
    await toggle(false);
    expect(release).toHaveBeenCalledOnce();
    await toggle(true);
    expect(places).toHaveLength(2);
    fixture.destroy();
    expect(release).toHaveBeenCalledTimes(2);
  });

  it('closes on Escape through the stack, and gives its place up as it closes', async () => {
    const { details, places, options, release, toggle } = await mount();
    await toggle(true);
    expect(options[0]?.escape?.()).toBe(true);
    const closed = new Promise((resolve) => details.addEventListener('toggle', resolve, { once: true }));
    places[0]('escape');
    await closed;
    expect(details.open).toBe(false);
    expect(release).toHaveBeenCalledOnce();
  });

  it('closes on a click outside it, and that click reaches nothing under it', async () => {
    const { details, toggle } = await mount();
    await toggle(true);
    const under = document.body.appendChild(document.createElement('button'));
    onTestFinished(() => under.remove());
    const heard = vi.fn();
    under.addEventListener('click', heard);
    document.addEventListener('click', heard);
    onTestFinished(() => document.removeEventListener('click', heard));
    under.click();
    expect(details.open).toBe(false);
    expect(heard).not.toHaveBeenCalled();
    // Once it is closed, clicks are the page's again; a click inside the panel is the panel's.
    under.click();
    expect(heard).toHaveBeenCalledTimes(2);
    await toggle(true);
    details.querySelector('div')!.click();
    expect(details.open).toBe(true);
  });
});
