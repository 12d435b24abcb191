import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { POS_STORE } from '../store';
import { makeOutboxRow, useTestStore } from '../store/testing/fixtures';
import { SyncPage } from './sync-page';
import { SyncService } from './sync.service';

describe('SyncPage', () => {
  const testStore = useTestStore();

  beforeEach(() => {
    TestBed.configureTestingModule({
      providers: [
        { provide: POS_STORE, useFactory: testStore },
        {
          provide: SyncService,
          useValue: {
            online: signal(true),
            pendingCount: signal(0),
            errorCount: signal(0),
            lastSyncAt: signal(null),
            lastError: signal('<i>سرور در دسترس نیست</i>'),
            pullNotices: signal(['۱ رکورد «کالاها» بدون شناسه از سرور رسید و کنار گذاشته شد.', 'لوگوی شرکت پذیرفته نشد']),
          },
        },
      ],
    });
  });
  afterEach(() => TestBed.resetTestingModule());

  /** The page once it shows that many outbox rows. */
  async function render(rows = 0): Promise<HTMLElement> {
    const fixture = TestBed.createComponent(SyncPage);
    const root = fixture.nativeElement as HTMLElement;
    await vi.waitFor(async () => {
      await fixture.whenStable();
      expect(root.querySelectorAll('.row').length).toBe(rows);
    });
    return root;
  }

  it('with no rows shows the empty queue, zero counts in Persian digits and a disabled retry-all', async () => {
    const root = await render();
    expect(root.querySelector('.empty')?.textContent?.trim()).toBe('صف ارسال خالی است');
    expect(root.querySelector('.summary')?.textContent).toContain('۰');
    const retryAll = [...root.querySelectorAll('button')].find((b) => b.textContent?.includes('همهٔ خطاها'))!;
    expect(retryAll.disabled).toBe(true);
    expect(root.querySelector('[role=alert] i')).toBeNull();
    expect([...root.querySelectorAll('.pull-notice')].map((p) => p.textContent)).toEqual([
      '۱ رکورد «کالاها» بدون شناسه از سرور رسید و کنار گذاشته شد.',
      'لوگوی شرکت پذیرفته نشد',
    ]);
  });

  it('a sent row has its badge and no buttons; an error row its message as text and both buttons', async () => {
    await testStore().enqueueOutbox(makeOutboxRow('faktor', 'a', { status: 'sent' }));
    await testStore().enqueueOutbox(makeOutboxRow('hazine', 'b', { status: 'error', message: '<b>مبلغ نامعتبر</b>' }));
    const root = await render(2);
    const [sent, error] = [...root.querySelectorAll('.row')];
    expect([sent.querySelector('.badge')?.textContent?.trim(), sent.querySelectorAll('button').length]).toEqual(['ارسالشده', 0]);
    expect(error.querySelector('.kind')?.textContent?.trim()).toBe('دریافت/پرداخت');
    expect([error.querySelector('.message')?.textContent, error.querySelector('.message b')]).toEqual(['<b>مبلغ نامعتبر</b>', null]);
    expect([...error.querySelectorAll('button')].map((b) => b.textContent?.trim())).toEqual(['تلاش دوباره', 'حذف از صف (تأیید مدیر)']);
  });
});
