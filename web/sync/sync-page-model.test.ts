import type { OutboxRow } from '../store';
import { makeOutboxRow } from '../store/testing/fixtures';
import { SyncPageModel, kindLabel, lastSyncText, pullLabel } from './sync-page-model';
import type { RemovalAnswer } from './outbox.service';
import type { PullProgress } from './reference-pull';

describe('SyncPageModel', () => {
  function make(rows: OutboxRow[], removal: () => Promise<RemovalAnswer> = async () => ({ ok: false, message: 'این فاکتور برگشت یا ابطال ارسالنشده دارد' })) {
    const calls: string[] = [];
    let pull: (onProgress?: (p: PullProgress) => void) => Promise<void> = async () => {};
    const model = new SyncPageModel({
      listOutbox: async () => (calls.push('list'), rows),
      forceFullPull: (onProgress) => (calls.push('full pull'), pull(onProgress)),
      retryAllErrors: async () => void calls.push('retry all'),
      retryItem: async (id) => void calls.push(`retry ${id}`),
      deleteOutboxItem: (id) => (calls.push(`delete ${id}`), removal()),
    });
    return { model, calls, setPull: (p: typeof pull) => (pull = p) };
  }

  it('shows the progress of a full pull, and clears it even when the pull fails', async () => {
    const { model, calls, setPull } = make([]);
    const seen: string[] = [];
    setPull(async (onProgress) => {
      onProgress?.({ entity: 'raveshPardakht', index: 6, total: 12 });
      seen.push(`${model.pulling()} ${model.progressText()}`);
      throw new Error('offline');
    });
    await expect(model.forceFullPull()).rejects.toThrow('offline');
    expect(calls).toEqual(['full pull']);
    expect(seen).toEqual(['true روشهای پرداخت (۷/۱۲)']);
    expect([model.pulling(), model.progress()]).toEqual([false, null]);
  });

  it('acts on rows with an id, reads the list again, and shows a refused removal', async () => {
    const row = makeOutboxRow('faktor', 'u1', { id: 4, status: 'error', message: 'رد شد' });
    const { model, calls } = make([row]);
    await model.retryOne({ ...row, id: undefined });
    await model.retryOne(row);
    await model.deleteOne(row);
    await model.retryAll();
    expect(calls).toEqual(['retry 4', 'list', 'delete 4', 'list', 'retry all', 'list']);
    expect([model.notice(), model.outbox()]).toEqual(['این فاکتور برگشت یا ابطال ارسالنشده دارد', [row]]);
  });

  it('a removal that fails says so and reads the list again', async () => {
    const row = makeOutboxRow('faktor', 'u1', { id: 4, status: 'error' });
    const { model, calls } = make([row], () => Promise.reject(new Error('disk full')));
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await model.deleteOne(row);
    expect([model.notice(), calls]).toEqual(['حذف رکورد از صف انجام نشد؛ دوباره تلاش کنید.', ['delete 4', 'list']]);
  });

  it('labels entities, kinds and the last sync', () => {
    expect([pullLabel('havaleBaz'), pullLabel('me'), kindLabel('jabejaei'), lastSyncText(null)]).toEqual([
      'حوالههای باز انبار',
      'اطلاعات دستگاه',
      'ورود/خروج وجه',
      '—',
    ]);
    expect(lastSyncText('2026-03-21T08:30:00Z')).toMatch(/[۰-۹]/);
  });
});
