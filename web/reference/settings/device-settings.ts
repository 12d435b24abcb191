import { computed, signal } from '@angular/core';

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
import { rangeRefusal, readTypedInRange } from '../../text';
import { SettingWrites, StoredSetting } from './stored-setting';

export const UPDATE_CHECKING = 'در حال بررسی…';
export const UPDATE_FOUND = 'نسخهٔ تازه پیدا شد؛ از نوار بالای صفحه نصبش کنید.';
export const UPDATE_NONE = 'نسخهٔ تازهای نیست.';
export const STORAGE_UNSUPPORTED = 'این مرورگر از بررسی وضعیت ذخیرهٔ ماندگار پشتیبانی نمیکند.';
export const STORAGE_PERSISTENT = 'ذخیرهٔ ماندگار فعال است؛ دادهها بدون نیاز به شبکه حفظ میشوند.';
export const STORAGE_NOT_PERSISTENT =
  'هشدار: ذخیرهٔ ماندگار فعال نیست. مرورگر ممکن است در شرایط کمبود فضا دادهها را حذف کند.';

/** The idle lock's field as the page labels it, and the minutes it takes. */
export const IDLE_MINUTES = { field: 'دقیقه تا قفل خودکار', min: 1, max: 60 } as const;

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
  /** The page's word on refused writes, shared with its other settings. */
  writes?: SettingWrites;
}

interface ReceiptTexts {
  readonly template: ReceiptTemplate;
  readonly header: string;
  readonly footer: string;
}

/**
 * The settings page apart from the printer: receipt texts, display, idle lock and the checks. A
 * change the store refuses goes back to the value stored.
 */
export class DeviceSettings {
  private readonly receipt = signal<ReceiptTexts>({ template: 'jadvali', header: '', footer: '' });
  readonly receiptTemplate = computed(() => this.receipt().template);
  readonly receiptHeader = computed(() => this.receipt().header);
  readonly receiptFooter = computed(() => this.receipt().footer);
  readonly autoPrint = signal(true);
  readonly tileLayout = signal(false);
  readonly idleMinutes = signal(5);
  /** Why the idle minutes typed last were refused; null once they were taken. */
  readonly idleRefusal = signal<string | null>(null);
  readonly updateNote = signal<string | null>(null);
  readonly storageNote = signal<string | null>(null);
  readonly writes: SettingWrites;

  private readonly receiptTexts: StoredSetting<ReceiptTexts>;
  private readonly autoPrinting: StoredSetting<boolean>;
  private readonly tiles: StoredSetting<boolean>;
  private readonly idle: StoredSetting<number>;

  constructor(private readonly deps: DeviceSettingsDeps) {
    const writes = (this.writes = deps.writes ?? new SettingWrites());
    this.receiptTexts = new StoredSetting(this.receipt, writes);
    this.autoPrinting = new StoredSetting(this.autoPrint, writes);
    this.tiles = new StoredSetting(this.tileLayout, writes);
    this.idle = new StoredSetting(this.idleMinutes, writes);
  }

  load(meta: Partial<DeviceMeta>): void {
    this.receiptTexts.load({ template: readReceiptTemplate(meta), header: readReceiptHeader(meta), footer: readReceiptFooter(meta) });
    this.autoPrinting.load(readAutoPrint(meta));
    this.tiles.load(readSaleLayout(meta) === 'tile');
    this.idle.load(readIdleLockMinutes(meta));
  }

  /**
   * The three receipt texts go together, so a print never meets a template of one edit and a
   * header of another. Answers whether the change was stored, here and in the setters below.
   */
  changeReceipt(patch: { template?: ReceiptTemplate; header?: string; footer?: string }): Promise<boolean> {
    const next = { ...this.receipt(), ...definedOf(patch) };
    return this.receiptTexts.change(next, ({ template, header, footer }) =>
      this.deps.store.setMeta({ receiptTemplate: template, receiptHeader: header, receiptFooter: footer }),
    );
  }

  setAutoPrint(on: boolean): Promise<boolean> {
    return this.autoPrinting.change(on, (autoPrint) => this.deps.store.setMeta({ autoPrint }));
  }

  setTileLayout(on: boolean): Promise<boolean> {
    return this.tiles.change(on, (tile) => this.deps.store.setMeta({ saleLayout: tile ? 'tile' : 'table' }));
  }

  /** Typed minutes; anything but a whole number from 1 to 60 changes nothing and is refused by the field's name. */
  async typeIdleMinutes(text: string): Promise<boolean> {
    const reading = readTypedInRange(text, IDLE_MINUTES.min, IDLE_MINUTES.max);
    this.idleRefusal.set(reading.ok ? null : rangeRefusal(IDLE_MINUTES.field, reading.problem, IDLE_MINUTES.min, IDLE_MINUTES.max));
    if (!reading.ok) return true;
    const minutes = reading.value;
    const stored = await this.idle.change(minutes, (value) => this.deps.setIdleMinutes(value));
    // The session takes the minutes before it stores them; it is told the stored ones again.
    if (!stored) await this.deps.setIdleMinutes(this.idleMinutes()).catch(() => undefined);
    return stored;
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

/** The fields of a patch that it sets. */
function definedOf<T extends object>(patch: T): Partial<T> {
  return Object.fromEntries(Object.entries(patch).filter(([, value]) => value !== undefined)) as Partial<T>;
}
