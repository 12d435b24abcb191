import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import type { Company, Dastgah } from '../store';
import { AccessShellComponent } from './access-shell';
import { DeviceSessionService } from './device-session.service';

@Component({
  imports: [AccessShellComponent],
  template: `<app-access-shell [activation]="activation()"><p class="projected">فرم</p></app-access-shell>`,
})
class HostComponent {
  readonly activation = signal(false);
}

describe('AccessShellComponent', () => {
  const company = signal<Company | null>(null);
  const dastgah = signal<Dastgah | null>(null);

  beforeEach(() => {
    company.set(null);
    dastgah.set(null);
    TestBed.configureTestingModule({ providers: [{ provide: DeviceSessionService, useValue: { company, dastgah } }] });
  });
  afterEach(() => TestBed.resetTestingModule());

  async function render(activation: boolean) {
    const fixture = TestBed.createComponent(HostComponent);
    fixture.componentInstance.activation.set(activation);
    await fixture.whenStable();
    const root = fixture.nativeElement as HTMLElement;
    const text = (selector: string) => root.querySelector(selector)?.textContent?.replace(/\s+/g, ' ').trim();
    return { fixture, root, text };
  }

  const cases = [
    {
      activation: true,
      kicker: 'شروع کار با دستگاه',
      heading: ['فروشگاه شما،', 'صندوق شما.'],
      lead: 'دستگاه را به فروشگاه متصل کنید و اطلاعات اولیه را دریافت کنید.',
      foot: 'کد فعالسازی را از پنل مدیریت دریافت کنید.',
      current: 'اتصال دستگاه',
    },
    {
      activation: false,
      kicker: 'آماده برای روز کاری شما',
      heading: ['یک شروع ساده.', 'یک روز منظم.'],
      lead: 'اپراتور خود را انتخاب کنید و وارد محیط فروش شوید.',
      foot: 'دسترسی به صندوق با رمز شخصی اپراتور محافظت میشود.',
      current: 'ورود اپراتور',
    },
  ];
  for (const c of cases) {
    it(`with activation ${c.activation}: the welcome texts and the current step`, async () => {
      const { root, text } = await render(c.activation);
      const heading = [...root.querySelectorAll('.welcome__heading span')].map((line) => line.textContent);
      expect([text('.welcome__kicker'), heading, text('.welcome__lead'), text('.welcome__foot')]).toEqual([
        c.kicker,
        c.heading,
        c.lead,
        c.foot,
      ]);
      const steps = root.querySelector('ol.steps')!;
      expect(steps.getAttribute('aria-label')).toBe('مراحل ورود');
      expect([...steps.querySelectorAll('li')].map((li) => [...li.children].map((part) => part.textContent))).toEqual([
        ['۱', 'اتصال دستگاه'],
        ['۲', 'ورود اپراتور'],
        ['۳', 'صندوق'],
      ]);
      const current = steps.querySelectorAll('[aria-current=step]');
      expect([current.length, current[0]?.querySelector('.steps__name')?.textContent]).toEqual([1, c.current]);
      expect(root.querySelector('.panel__content .projected')?.textContent).toBe('فرم');
      expect(root.querySelector('.welcome__logo')?.getAttribute('src')).toBe('images/sor.svg');
    });
  }

  it('the footer names the company and the device of the session, with fallbacks while there are none', async () => {
    const { fixture, root, text } = await render(true);
    expect(root.querySelector('.panel__foot app-theme-toggle')).not.toBeNull();
    expect([text('.panel__company'), text('.panel__device')]).toEqual(['سور ملین · زیمبرل', 'راهاندازی دستگاه']);

    company.set({ id: 'c1', name: 'فروشگاه نمونه', logoId: null });
    dastgah.set({ id: 'd1', code: 'P1', name: 'صندوق ۱' } as Dastgah);
    await fixture.whenStable();
    expect([text('.panel__company'), text('.panel__device')]).toEqual(['فروشگاه نمونه', 'صندوق ۱']);
  });
});
