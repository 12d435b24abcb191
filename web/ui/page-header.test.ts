import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { PageHeaderComponent } from './page-header';
import { paths } from './pos-icon';

@Component({
  imports: [PageHeaderComponent],
  template: `
    <app-page-header title="فروش‌ها" section="گزارش" icon="chart" [description]="description()" [help]="help()"
                     [compact]="compact()">
      <div class="heading-metric"><strong>۱۲</strong><span>امروز</span></div>
    </app-page-header>
  `,
})
class Host {
  readonly description = signal('فهرست فروش‌های دستگاه');
  readonly help = signal('');
  readonly compact = signal(false);
}

describe('PageHeaderComponent', () => {
  async function render() {
    const fixture = TestBed.createComponent(Host);
    await fixture.whenStable();
    const el = fixture.nativeElement as HTMLElement;
    const text = (sel: string) => el.querySelector(sel)?.textContent;
    return { fixture, el, text };
  }

  it('renders the heading tree with its texts and the slot content', async () => {
    const { el, text } = await render();
    const header = el.querySelector('header.page-heading')!;
    expect([...header.children].map((c) => c.className || c.tagName)).toEqual([
      'heading-icon',
      'heading-copy',
      'heading-extra',
      'page-help',
    ]);
    expect(text('.eyebrow')).toBe('سور ملین / گزارش');
    expect(text('h1')).toBe('فروش‌ها');
    expect(text('.heading-copy p')).toBe('فهرست فروش‌های دستگاه');
    expect(el.querySelector('.heading-icon path')?.getAttribute('d')).toBe(paths['chart']);
    expect(el.querySelector('.heading-extra .heading-metric strong')?.textContent).toBe('۱۲');
    expect(text('summary')).toBe('راهنمای این بخش');
    // The page title is not also the host's tooltip.
    expect(el.querySelector('app-page-header')?.hasAttribute('title')).toBe(false);
  });

  it.each([
    ['help text', 'a description', 'help text'],
    ['', 'a description', 'a description'],
    ['', '', ''],
  ])('help %j with description %j shows %j in the popup', async (help, description, shown) => {
    const { fixture, text } = await render();
    fixture.componentInstance.help.set(help);
    fixture.componentInstance.description.set(description);
    await fixture.whenStable();
    expect(text('.page-help > div')).toBe(shown);
    expect(text('summary')).toBe('راهنمای این بخش');
  });

  it('defaults to the section "صندوق" and the box icon', async () => {
    const fixture = TestBed.createComponent(PageHeaderComponent);
    await fixture.whenStable();
    const el = fixture.nativeElement as HTMLElement;
    expect(el.querySelector('.eyebrow')?.textContent).toBe('سور ملین / صندوق');
    expect(el.querySelector('path')?.getAttribute('d')).toBe(paths['box']);
  });

  it('marks the compact layout', async () => {
    const { fixture, el } = await render();
    expect(el.querySelector('.page-heading')?.classList.contains('is-compact')).toBe(false);
    fixture.componentInstance.compact.set(true);
    await fixture.whenStable();
    expect(el.querySelector('.page-heading')?.classList.contains('is-compact')).toBe(true);
  });

  it('inserts texts as plain text', async () => {
    const { fixture, el } = await render();
    fixture.componentInstance.description.set('<b>bold</b>');
    await fixture.whenStable();
    expect(el.querySelector('b')).toBeNull();
    expect(el.querySelector('.heading-copy p')?.textContent).toBe('<b>bold</b>');
  });
});
