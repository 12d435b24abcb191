import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';

import { POS_STORE } from '../store';
import { useTestStore } from '../store/testing/fixtures';
import { ActivationPage } from './activation-page';
import { DeviceApiService } from './device-api.service';
import { SyncService } from './sync.service';

describe('ActivationPage', () => {
  const testStore = useTestStore();

  beforeEach(() => {
    TestBed.configureTestingModule({
      providers: [
        provideRouter([]),
        { provide: POS_STORE, useFactory: testStore },
        { provide: DeviceApiService, useValue: { activate: () => Promise.reject({ status: 401, error: { message: '<b>کد باطل شده</b>' } }) } },
        { provide: SyncService, useValue: { pullAll: async () => {}, exclusive: (task: () => Promise<unknown>) => task() } },
      ],
    });
  });
  afterEach(() => TestBed.resetTestingModule());

  async function render() {
    const fixture = TestBed.createComponent(ActivationPage);
    await fixture.whenStable();
    const root = fixture.nativeElement as HTMLElement;
    return {
      fixture,
      root,
      code: root.querySelector<HTMLInputElement>('input[name=code]')!,
      url: root.querySelector<HTMLInputElement>('input[name=serverUrl]')!,
      submit: root.querySelector<HTMLButtonElement>('button[type=submit]')!,
    };
  }

  it('formats the code on typing and replaces it on paste, enabling the button only for twelve characters', async () => {
    const { fixture, code, url, submit } = await render();
    expect(url.value).toBe(location.origin);

    code.value = 'ab12 cd-34';
    code.dispatchEvent(new Event('input'));
    await fixture.whenStable();
    expect([code.value, submit.disabled]).toEqual(['AB12-CD34', true]);

    const paste = new Event('paste', { cancelable: true }) as ClipboardEvent;
    Object.defineProperty(paste, 'clipboardData', { value: { getData: () => ' zz99-yy88-xx77-ww ' } });
    code.dispatchEvent(paste);
    await fixture.whenStable();
    expect([paste.defaultPrevented, code.value, submit.disabled]).toEqual([true, 'ZZ99-YY88-XX77', false]);
  });

  it("shows the server's message as text", async () => {
    const { fixture, root, code } = await render();
    code.value = 'ABCDEFGHJKLM';
    code.dispatchEvent(new Event('input'));
    await fixture.whenStable();
    root.querySelector('form')!.dispatchEvent(new Event('submit', { cancelable: true }));
    await new Promise((resolve) => setTimeout(resolve, 20));
    await fixture.whenStable();
    const alert = root.querySelector('[role=alert]')!;
    expect([alert.textContent?.trim(), alert.querySelector('b')]).toEqual(['<b>کد باطل شده</b>', null]);
  });
});
