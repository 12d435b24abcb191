import { computed, signal } from '@angular/core';

import { toFa } from '../sale-core/text';
import type { OutboxRow, OutboxStatus } from '../store';
import type { RemovalAnswer } from './outbox.service';
import type { PullProgress } from './reference-pull';

const PULL_LABELS: Readonly<Record<string, string>> = {
  kala: 'کالاها',
  kalaGroup: 'گروه کالاها',
  customer: 'مشتریان',
  karbar: 'اپراتورها',
  miz: 'میزها',
  istgah: 'ایستگاهها',
  raveshPardakht: 'روشهای پرداخت',
  hesabBanki: 'حسابهای بانکی',
  bank: 'بانکها',
  pishFaktor: 'وضعیت پیشفاکتورها',
  havaleBaz: 'حوالههای باز انبار',
  customerMande: 'ماندهٔ طرفحسابها',
};

const KIND_LABELS: Readonly<Record<string, string>> = {
  customer: 'طرفحساب',
  pishFaktor: 'پیشفاکتور',
  faktor: 'فاکتور',
  hazine: 'دریافت/پرداخت',
  shift: 'شیفت',
  ebtal: 'ابطال',
  jabejaei: 'ورود/خروج وجه',
  ghabz: 'قبض انبار',
  audit: 'رویدادنگاری',
};

export const STATUS_LABELS: Readonly<Record<OutboxStatus, string>> = {
  pending: 'در صف',
  sent: 'ارسالشده',
  error: 'خطا',
};

export const REMOVAL_FAILED = 'حذف رکورد از صف انجام نشد؛ دوباره تلاش کنید.';

export function pullLabel(entity: string): string {
  return PULL_LABELS[entity] ?? 'اطلاعات دستگاه';
}

export function kindLabel(kind: string): string {
  return KIND_LABELS[kind] ?? kind;
}

/** "—" without a sync yet, else the short date and time of the fa-IR locale. */
export function lastSyncText(at: string | null | undefined): string {
  if (!at) return '—';
  const date = new Date(at);
  if (Number.isNaN(date.getTime())) return '—';
  return date.toLocaleString('fa-IR', { dateStyle: 'short', timeStyle: 'short' });
}

export interface SyncPageDeps {
  listOutbox(): Promise<OutboxRow[]>;
  /** Forgets every pull mark, so the next pull starts each entity from the beginning. */
  clearPullMarks(): Promise<unknown>;
  pullAll(onProgress?: (progress: PullProgress) => void): Promise<void>;
  retryAllErrors(): Promise<void>;
  retryItem(id: number): Promise<void>;
  deleteOutboxItem(id: number): Promise<RemovalAnswer>;
}

/** The sync page's own state: a snapshot of the outbox, the re-pull and the last removal's answer. */
export class SyncPageModel {
  readonly outbox = signal<OutboxRow[]>([]);
  readonly pulling = signal(false);
  readonly notice = signal<string | null>(null);
  readonly progress = signal<PullProgress | null>(null);

  readonly progressText = computed(() => {
    const p = this.progress();
    return p ? `${pullLabel(p.entity)} (${toFa(p.index + 1)}/${toFa(p.total)})` : '';
  });

  constructor(private readonly deps: SyncPageDeps) {}

  async refresh(): Promise<void> {
    this.outbox.set(await this.deps.listOutbox());
  }

  async forceFullPull(): Promise<void> {
    if (this.pulling()) return;
    this.pulling.set(true);
    try {
      await this.deps.clearPullMarks();
      await this.deps.pullAll((progress) => this.progress.set(progress));
    } finally {
      this.pulling.set(false);
      this.progress.set(null);
    }
  }

  async retryAll(): Promise<void> {
    await this.deps.retryAllErrors();
    await this.refresh();
  }

  async retryOne(row: OutboxRow): Promise<void> {
    if (row.id === undefined) return;
    await this.deps.retryItem(row.id);
    await this.refresh();
  }

  async deleteOne(row: OutboxRow): Promise<void> {
    if (row.id === undefined) return;
    try {
      this.notice.set((await this.deps.deleteOutboxItem(row.id)).message);
    } catch (error) {
      console.error('[sync] removing an outbox row failed', error);
      this.notice.set(REMOVAL_FAILED);
    }
    await this.refresh();
  }
}
