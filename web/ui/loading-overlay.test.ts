import { TestBed } from '@angular/core/testing';

import { LoadingOverlayComponent } from './loading-overlay';

describe('LoadingOverlayComponent', () => {
  it('shows a status card with a hidden spinner and its label, and marks the fixed form', async () => {
    const fixture = TestBed.createComponent(LoadingOverlayComponent);
    await fixture.whenStable();
    const host = fixture.nativeElement as HTMLElement;
    const card = host.querySelector('.card')!;
    expect([card.getAttribute('role'), card.getAttribute('aria-live')]).toEqual(['status', 'polite']);
    expect(card.querySelector('.spinner')?.getAttribute('aria-hidden')).toBe('true');
    expect(card.querySelectorAll('span')[1].textContent).toBe('در حال بارگذاری\u2026');
    expect(host.classList.contains('is-fixed')).toBe(false);

    fixture.componentRef.setInput('fixed', true);
    fixture.componentRef.setInput('label', 'آماده‌سازی فروش');
    await fixture.whenStable();
    expect(host.classList.contains('is-fixed')).toBe(true);
    expect(card.querySelectorAll('span')[1].textContent).toBe('آماده‌سازی فروش');
  });
});
