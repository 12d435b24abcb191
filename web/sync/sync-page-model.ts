import { computed, signal } from '@angular/core';

import { toFa } from '../text';
import type { OutboxRow, OutboxStatus } from '../store';
import type { RemovalAnswer } from './outbox.service';
import { pullLabel } from './pull-labels';
import type { PullProgress } from './reference-pull';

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

export { pullLabel };

export const REMOVAL_FAILED = 'حذف رکورد از صف انجام نشد؛ دوباره تلاش کنید.';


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
  /** Forgets every pull mark and pulls every entity from the beginning. */
  forceFullPull(onProgress?: (progress: PullProgress) => void): Promise<void>;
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
      await this.deps.forceFullPull((progress) => this.progress.set(progress));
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
