import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { DesktopUpdateBannerComponent } from './desktop-update-banner';
import { DesktopUpdateService, INSTALL_FAILED } from './desktop-update.service';

function render(isAndroid = false) {
  const updater = {
    isAndroid,
    available: signal<string | null>(null),
    installing: signal(false),
    error: signal<string | null>(null),
    install: vi.fn(async () => {}),
  };
  TestBed.configureTestingModule({ providers: [{ provide: DesktopUpdateService, useValue: updater }] });
  const fixture = TestBed.createComponent(DesktopUpdateBannerComponent);
  const host = fixture.nativeElement as HTMLElement;
  const update = async () => {
    fixture.detectChanges();
    await fixture.whenStable();
  };
  const banner = () => host.querySelector<HTMLElement>('.update-banner');
  const button = () => host.querySelector<HTMLButtonElement>('.update-banner button')!;
  return { updater, host, update, banner, button };
}

describe('DesktopUpdateBannerComponent', () => {
  it('renders nothing until a version is offered', async () => {
    const { updater, host, update } = render();
    await update();
    expect(host.children).toHaveLength(0);
    updater.available.set('');
    await update();
    expect(host.children).toHaveLength(0);
  });

  it('offers the version in Persian digits with the desktop texts and installs on a click', async () => {
    const { updater, update, banner, button } = render();
    updater.available.set('1.1.7');
    await update();
    expect(banner()!.getAttribute('role')).toBe('status');
    expect([...banner()!.children].map((c) => c.tagName)).toEqual(['SPAN', 'BUTTON']);
    expect(banner()!.querySelector('.update-banner__text')!.textContent!.trim()).toBe(
      'نسخهٔ تازهٔ برنامه (۱.۱.۷) آماده است. نصب، برنامه را چند ثانیه میبندد و دوباره باز میکند؛ اطلاعات و فروشهای ارسالنشده محفوظ میمانند.',
    );
    expect(button().className).toBe('pos-btn pos-btn--primary pos-btn--sm');
    expect(button().textContent!.trim()).toBe('نصب و راهاندازی دوباره');
    button().click();
    expect(updater.install).toHaveBeenCalledTimes(1);

    updater.installing.set(true);
    await update();
    expect(button().disabled).toBe(true);
    expect(button().textContent!.trim()).toBe('در حال نصب…');

    updater.installing.set(false);
    updater.error.set(INSTALL_FAILED);
    await update();
    expect(button().disabled).toBe(false);
    expect(button().textContent!.trim()).toBe('نصب و راهاندازی دوباره');
    const error = banner()!.querySelector('.update-banner__text > strong.update-banner__error')!;
    expect(error.textContent).toBe(INSTALL_FAILED);
    expect(error.previousElementSibling!.className).toBe('update-banner__detail');
  });

  it('on Android says the package is downloaded and keeps its button label', async () => {
    const { updater, update, banner, button } = render(true);
    updater.available.set('1.2.0');
    updater.installing.set(true);
    await update();
    expect(banner()!.querySelector('.update-banner__detail')!.textContent).toBe(
      'فایل نصب دانلود میشود؛ پس از دانلود بازش کنید و «بهروزرسانی» را بزنید. اطلاعات و فروشهای ارسالنشده محفوظ میمانند.',
    );
    expect(banner()!.textContent).toContain('(۱.۲.۰)');
    expect(button().textContent!.trim()).toBe('دانلود نسخهٔ تازه');
  });
});
