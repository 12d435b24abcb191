// The steps the desktop tests share before their own: enrol the real host with the demo device code
// against the stand-in, pick the demo cashier and type her PIN.
import type { DesktopHost } from './harness';

export async function enrolAndSignInCashier(host: DesktopHost, serverUrl: string): Promise<void> {
  await host.waitFor(`return location.pathname === '/activation' && !!document.querySelector('form.activation')`, 30_000);
  await host.type('input[name=serverUrl]', serverUrl, { clear: true });
  await host.type('input[name=code]', 'SORM2025DEV1');
  await host.click('button[type=submit]');
  await host.waitFor(`return location.pathname === '/login' && !!document.querySelector('app-operator-login-page button.operator')`, 60_000);
  await host.run<void>(
    `[...document.querySelectorAll('app-operator-login-page button.operator')].find((b) => b.querySelector('strong')?.textContent === args[0]).click();`,
    'سارا صندوقدار',
  );
  await host.type('app-operator-login-page input[name=pin]', '1111\uE007');
}
