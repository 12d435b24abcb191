import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { PosIconComponent, paths } from './pos-icon';

@Component({
  imports: [PosIconComponent],
  template: `<app-pos-icon name="cart" /><app-pos-icon [name]="name()" /><app-pos-icon />`,
})
class Host {
  readonly name = signal('lock');
}

describe('PosIconComponent', () => {
  async function render() {
    const fixture = TestBed.createComponent(Host);
    await fixture.whenStable();
    const d = () => [...(fixture.nativeElement as HTMLElement).querySelectorAll('path')].map((p) => p.getAttribute('d'));
    return { fixture, d };
  }

  it('holds the 28 icons of the set', () => {
    expect(Object.keys(paths)).toHaveLength(28);
  });

  it('draws the named icon from a static attribute or a binding, and the box without a name', async () => {
    const { d } = await render();
    expect(d()).toEqual([paths['cart'], paths['lock'], paths['box']]);
  });

  it.each(['nope', '', 'constructor', '__proto__', 'toString'])('draws the box for %j', async (name) => {
    const { fixture, d } = await render();
    fixture.componentInstance.name.set(name);
    await fixture.whenStable();
    expect(d()[1]).toBe(paths['box']);
  });

  it('redraws when the name changes', async () => {
    const { fixture, d } = await render();
    fixture.componentInstance.name.set('printer');
    await fixture.whenStable();
    expect(d()[1]).toBe(paths['printer']);
  });

  it('renders a stroked svg hidden from assistive technology', async () => {
    const { fixture } = await render();
    const svg = (fixture.nativeElement as HTMLElement).querySelector('svg')!;
    expect(
      ['viewBox', 'fill', 'stroke', 'stroke-width', 'stroke-linecap', 'stroke-linejoin', 'aria-hidden'].map((a) =>
        svg.getAttribute(a),
      ),
    ).toEqual(['0 0 24 24', 'none', 'currentColor', '1.6', 'round', 'round', 'true']);
    expect(svg.querySelectorAll('path')).toHaveLength(1);
  });
});
