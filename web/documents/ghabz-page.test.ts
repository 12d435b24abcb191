// The exit-slip page as the storekeeper sees it: the draft list, the form of one draft and the slips.
import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { OperatorSessionService } from '../access';
import { POS_PRINTER } from '../print';
import { POS_STORE } from '../store';
import { makeGhabz, makeHavaleBaz } from '../store/testing/fixtures';
import { AuditService, DeviceSessionService, SyncService } from '../sync';
import { GhabzPage } from './ghabz-page';

describe('GhabzPage', () => {
  const draft = makeHavaleBaz('h1', [['l1', '5'], ['l2', '1']], { shomare: 'H-7001', customerName: 'رستوران ساحل' });
  draft.kalaList[0].name = 'ماست';
  draft.kalaList[1].name = 'دوغ';
  const slips = [
    makeGhabz('h1', [['l2', '1']], { shomareDastgah: 'P2-2', tahvilGirandeName: 'رضا', syncStatus: 'error', serverMessage: 'حواله بسته شده' }),
    makeGhabz('h1', [['l1', '1']], { shomareDastgah: 'P2-1', tahvilGirandeName: 'سعید', syncStatus: 'sent', createdAt: '2020-01-01T00:00:00.000Z' }),
  ];

  beforeEach(() => {
    TestBed.configureTestingModule({
      providers: [
        { provide: POS_STORE, useValue: { allHavaleBaz: async () => [draft], allGhabz: async () => slips } },
        { provide: SyncService, useValue: {} },
        { provide: AuditService, useValue: { log: vi.fn(async () => ({})) } },
        { provide: POS_PRINTER, useValue: {} },
        { provide: DeviceSessionService, useValue: { dastgah: signal({ code: 'P2', name: 'صندوق' }), company: signal(null) } },
        { provide: OperatorSessionService, useValue: { operator: signal({ id: 'k4', name: 'انباردار' }) } },
      ],
    });
  });
  afterEach(() => TestBed.resetTestingModule());

  it('lists the draft, opens its form with a spent line disabled, and cleans a typed quantity at once', async () => {
    const fixture = TestBed.createComponent(GhabzPage);
    const root = fixture.nativeElement as HTMLElement;
    const settle = async () => {
      await new Promise((resolve) => setTimeout(resolve, 10));
      await fixture.whenStable();
    };
    await settle();
    const texts = (selector: string) => [...root.querySelectorAll(selector)].map((e) => e.textContent?.trim());
    const cells = (selector: string) => [...root.querySelectorAll(selector)].map((e) => [...e.children].map((c) => c.textContent?.trim()).join(' | '));

    expect(cells('.draft')).toEqual(['حواله H-۷۰۰۱ | رستوران ساحل، ۲ ردیف']);
    expect(cells('.slip .row')).toEqual(['P2-2 | خطا | رضا، ۱ ردیف | چاپ | حذف از صف ارسال', 'P2-1 | ارسالشده | سعید، ۱ ردیف | چاپ']);
    expect(texts('.slip .server-message')).toEqual(['حواله بسته شده']);

    (root.querySelector('.draft') as HTMLButtonElement).click();
    await settle();
    expect(texts('.line .remaining')).toEqual(['مانده ۵', 'مانده ۰']);
    const [first, second] = [...root.querySelectorAll<HTMLInputElement>('.line .qty')];
    expect([first.disabled, second.disabled]).toEqual([false, true]);
    first.value = '۲٫۵';
    first.dispatchEvent(new Event('input'));
    await settle();
    expect(first.value).toBe('2.5');
  });
});
