import { DOWNLOAD_BASE, detectOs, installersFor, type InstallerOs } from './installers';

describe('installer downloads', () => {
  it.each<[string, string | undefined, InstallerOs | null]>([
    ['Android that also names Linux', 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36', 'android'],
    ['Windows', 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) Chrome/130.0', 'windows'],
    ['a Mac', 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) Safari/605.1.15', 'mac'],
    ['an iPhone, which says "Mac OS X" too', 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X)', null],
    ['an iPad', 'Mozilla/5.0 (iPad; CPU OS 17_5 like Mac OS X)', null],
    ['Linux, in any case', 'Mozilla/5.0 (X11; LINUX x86_64)', 'linux'],
    ['no navigator', undefined, null],
  ])('detects %s', (_name, ua, os) => {
    expect(detectOs(ua)).toBe(os);
  });

  it("lists the visitor's system first and keeps the list order otherwise", () => {
    expect(installersFor('windows').map((i) => i.file)).toEqual([
      'Sormelin-POS-offline-setup.exe',
      'Sormelin-POS-setup.exe',
      'Sormelin-POS.dmg',
      'Sormelin-POS.apk',
      'Sormelin-POS.AppImage',
      'Sormelin-POS.deb',
    ]);
    expect(installersFor('android').map((i) => i.os)).toEqual(['android', 'windows', 'windows', 'mac', 'linux', 'linux']);
    expect(installersFor('linux').slice(0, 2).map((i) => i.label)).toEqual(['لینوکس (AppImage)', 'لینوکس (deb)']);
    expect(installersFor(null).map((i) => i.os)).toEqual(['windows', 'windows', 'mac', 'android', 'linux', 'linux']);
  });

  it('downloads from the update server under /desktop/', () => {
    expect(DOWNLOAD_BASE).toBe('https://zimbrel.example/desktop/');
  });
});

describe('DesktopDownloadsComponent', () => {
  it('links every installer with the download attribute, the visitor’s system as the primary buttons', async () => {
    const { TestBed } = await import('@angular/core/testing');
    const { DesktopDownloadsComponent } = await import('./desktop-downloads');
    const fixture = TestBed.createComponent(DesktopDownloadsComponent);
    await fixture.whenStable();
    const host = fixture.nativeElement as HTMLElement;
    const os = fixture.componentInstance.os;
    const links = [...host.querySelectorAll<HTMLAnchorElement>('.desktop-downloads__list a')];

    expect(host.querySelector('.desktop-downloads__title')?.textContent).toBe('دانلود برنامهٔ نصبی صندوق');
    expect(links.map((a) => a.getAttribute('href'))).toEqual(installersFor(os).map((i) => DOWNLOAD_BASE + i.file));
    expect(links.every((a) => a.hasAttribute('download') && a.rel === 'noopener' && a.classList.contains('pos-btn--sm'))).toBe(true);
    const primary = links.filter((a) => a.classList.contains('pos-btn--primary')).map((a) => a.textContent?.trim());
    expect(primary).toEqual(installersFor(os).filter((i) => i.os === os).map((i) => i.label));
    expect(links.filter((a) => a.classList.contains('pos-btn--ghost'))).toHaveLength(6 - primary.length);
  });
});
