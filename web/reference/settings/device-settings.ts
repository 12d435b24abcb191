import { signal } from '@angular/core';

import {
  readAutoPrint,
  readIdleLockMinutes,
  readReceiptFooter,
  readReceiptHeader,
  readReceiptTemplate,
  readSaleLayout,
  type DeviceMeta,
  type ReceiptTemplate,
} from '../../store';
import { parseIdleMinutes } from './print-width-rules';

export const UPDATE_CHECKING = 'در حال بررسی…';
export const UPDATE_FOUND = 'نسخهٔ تازه پیدا شد؛ از نوار بالای صفحه نصبش کنید.';
export const UPDATE_NONE = 'نسخهٔ تازهای نیست.';
export const STORAGE_UNSUPPORTED = 'این مرورگر از بررسی وضعیت ذخیرهٔ ماندگار پشتیبانی نمیکند.';
export const STORAGE_PERSISTENT = 'ذخیرهٔ ماندگار فعال است؛ دادهها بدون نیاز به شبکه حفظ میشوند.';
export const STORAGE_NOT_PERSISTENT =
  'هشدار: ذخیرهٔ ماندگار فعال نیست. مرورگر ممکن است در شرایط کمبود فضا دادهها را حذف کند.';

export interface UpdateCheck {
  checkNow(): Promise<void>;
  checkError(): string | null;
  available(): string | null;
  serverVersion(): string | null;
}

export interface DeviceSettingsDeps {
  store: { setMeta(patch: Partial<DeviceMeta>): Promise<unknown> };
  setIdleMinutes(minutes: number): Promise<void>;
  updates: UpdateCheck;
  storagePersisted: (() => Promise<boolean>) | null;
}

/** The settings page apart from the printer: receipt texts, display, idle lock and the checks. */
export class DeviceSettings {
  readonly receiptTemplate = signal<ReceiptTemplate>('jadvali');
  readonly receiptHeader = signal('');
  readonly receiptFooter = signal('');
  readonly autoPrint = signal(true);
  readonly tileLayout = signal(false);
  readonly idleMinutes = signal(5);
  readonly updateNote = signal<string | null>(null);
  readonly storageNote = signal<string | null>(null);

  constructor(private readonly deps: DeviceSettingsDeps) {}

  load(meta: Partial<DeviceMeta>): void {
    this.receiptTemplate.set(readReceiptTemplate(meta));
    this.receiptHeader.set(readReceiptHeader(meta));
    this.receiptFooter.set(readReceiptFooter(meta));
    this.autoPrint.set(readAutoPrint(meta));
    this.tileLayout.set(readSaleLayout(meta) === 'tile');
    this.idleMinutes.set(readIdleLockMinutes(meta));
  }

  /** The three receipt texts go together, so a print never meets a template of one edit and a header of another. */
  async changeReceipt(patch: { template?: ReceiptTemplate; header?: string; footer?: string }): Promise<void> {
    if (patch.template !== undefined) this.receiptTemplate.set(patch.template);
    if (patch.header !== undefined) this.receiptHeader.set(patch.header);
    if (patch.footer !== undefined) this.receiptFooter.set(patch.footer);
    await this.deps.store.setMeta({
      receiptTemplate: this.receiptTemplate(),
      receiptHeader: this.receiptHeader(),
      receiptFooter: this.receiptFooter(),
    });
  }

  async setAutoPrint(on: boolean): Promise<void> {
    this.autoPrint.set(on);
    await this.deps.store.setMeta({ autoPrint: on });
  }

  async setTileLayout(on: boolean): Promise<void> {
    this.tileLayout.set(on);
    await this.deps.store.setMeta({ saleLayout: on ? 'tile' : 'table' });
  }

  /** Typed minutes; a value outside 1..60 changes nothing. */
  async typeIdleMinutes(text: string): Promise<void> {
    const minutes = parseIdleMinutes(text);
    if (minutes === null) return;
    this.idleMinutes.set(minutes);
    await this.deps.setIdleMinutes(minutes);
  }

  async checkUpdate(): Promise<void> {
    const updates = this.deps.updates;
    this.updateNote.set(UPDATE_CHECKING);
    await updates.checkNow();
    const error = updates.checkError();
    const server = updates.serverVersion();
    this.updateNote.set(
      error !== null
        ? 'بررسی انجام نشد: ' + error
        : updates.available() !== null
          ? UPDATE_FOUND
          : server !== null
            ? `برنامه بهروز است (آخرین نسخه روی سرور: ${server}).`
            : UPDATE_NONE,
    );
  }

  async checkStorage(): Promise<void> {
    const persisted = this.deps.storagePersisted;
    if (!persisted) {
      this.storageNote.set(STORAGE_UNSUPPORTED);
      return;
    }
    try {
      this.storageNote.set((await persisted()) ? STORAGE_PERSISTENT : STORAGE_NOT_PERSISTENT);
    } catch (error) {
      console.warn('[settings] storage query failed', error);
      this.storageNote.set(STORAGE_UNSUPPORTED);
    }
  }
}
