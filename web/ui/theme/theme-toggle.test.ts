import { TestBed } from '@angular/core/testing';

import { ThemeToggleComponent } from './theme-toggle';
import { DARK_SCHEME_QUERY, THEME_STORAGE } from './theme-globals';

describe('ThemeToggleComponent', () => {
  it('shows the sun in the dark theme, the moon in the light one, and toggles on click', async () => {
    const data: Record<string, string> = { 'pos-theme': 'dark' };
    TestBed.configureTestingModule({
      providers: [
        { provide: THEME_STORAGE, useValue: { getItem: (k: string) => data[k] ?? null, setItem: (k: string, v: string) => (data[k] = v) } },
        { provide: DARK_SCHEME_QUERY, useValue: null },
      ],
    });
    const fixture = TestBed.createComponent(ThemeToggleComponent);
    await fixture.whenStable();
    const host = fixture.nativeElement as HTMLElement;
    const button = host.querySelector('button')!;

    expect(button.type).toBe('button');
    expect(button.title).toBe('تم روشن');
    expect(button.getAttribute('aria-label')).toBe('فعالکردن تم روشن');
    expect(host.querySelector('circle')?.getAttribute('r')).toBe('4');
    expect(host.querySelector('svg')?.getAttribute('aria-hidden')).toBe('true');

    button.click();
    await fixture.whenStable();
    expect(data['pos-theme']).toBe('light');
    expect(button.title).toBe('تم تیره');
    expect(button.getAttribute('aria-label')).toBe('فعالکردن تم تیره');
    expect(host.querySelector('circle')).toBeNull();
    expect(host.querySelector('path')?.getAttribute('d')).toBe('M20 15A8 8 0 0 1 9 4a8 8 0 1 0 11 11Z');
  });
});
