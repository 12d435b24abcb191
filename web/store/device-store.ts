// The device record (activation, settings, pull marks) and the counters that number documents.
import type { Table } from 'dexie';

import {
  COMPANY_LOGO_KEY,
  DEVICE_META_KEY,
  defaultDeviceMeta,
  nextUnreadable,
  readPorkarbordGroups,
  readUnreadableRecords,
  type CompanyLogo,
  type DeviceMeta,
  type PullMark,
  type UnprintedZEntry,
  type UnreadableUpdate,
} from './device-meta';
import type { CounterName, PorkarbordGroup } from './reference-records';
import { StoreBase, type WriteGuard } from './store-base';

export class DeviceStore extends StoreBase {
  /**
   * Opens (creating or upgrading) the database and writes the default device record once. A logo
   * that an earlier release kept inside the device record moves to its own row. `onUpgrade` is
   * called when an upgrade starts rewriting the stored records; the open waits for its end.
   */
  async init(onUpgrade?: () => void): Promise<void> {
    this.db.onUpgrade = onUpgrade ?? null;
    try {
      await this.db.open();
    } finally {
      this.db.onUpgrade = null;
    }
    await this.db.transaction('rw', this.db.meta, async () => {
      const row = await this.db.meta.get(DEVICE_META_KEY);
      if (!row) {
        await this.db.meta.put({ key: DEVICE_META_KEY, value: defaultDeviceMeta() });
        return;
      }
      const { companyLogo, ...rest } = row.value as DeviceMeta & { companyLogo?: CompanyLogo | null };
      if (companyLogo === undefined) return;
      await this.db.meta.put({ key: DEVICE_META_KEY, value: rest });
      if (companyLogo) await this.logoRows.put({ key: COMPANY_LOGO_KEY, value: companyLogo });
    });
  }

  /** The company's logo, or null. */
  async getCompanyLogo(): Promise<CompanyLogo | null> {
    return (await this.logoRows.get(COMPANY_LOGO_KEY))?.value ?? null;
  }

  /** Stores or (with null) removes the logo; under a guard, only while the token is the guard's. */
  async setCompanyLogo(logo: CompanyLogo | null, guard?: WriteGuard): Promise<boolean> {
    return this.db.transaction('rw', this.db.meta, async () => {
      if (guard && !this.tokenMatches(await this.readMetaRow(), guard)) return false;
      if (logo) await this.logoRows.put({ key: COMPANY_LOGO_KEY, value: logo });
      else await this.logoRows.delete(COMPANY_LOGO_KEY);
      return true;
    });
  }

  /** The store `meta` seen as holding the logo's row. */
  private get logoRows(): Table<{ key: string; value: CompanyLogo }, string> {
    return this.db.meta as unknown as Table<{ key: string; value: CompanyLogo }, string>;
  }

  /** The stored device record as it was stored (not completed), or the defaults when missing. */
  async getMeta(): Promise<DeviceMeta> {
    const row = await this.db.meta.get(DEVICE_META_KEY);
    return row ? row.value : defaultDeviceMeta();
  }

  /**
   * Shallow merge: each key of the patch replaces its stored value whole. Read, merge and write
   * are one transaction, so overlapping patches of different keys all survive.
   */
  async setMeta(patch: Partial<DeviceMeta>, guard?: WriteGuard): Promise<boolean> {
    return this.db.transaction('rw', this.db.meta, async () => {
      const current = await this.readMetaRow();
      if (guard && !this.tokenMatches(current, guard)) return false;
      const value = { ...(current?.value ?? defaultDeviceMeta()), ...patch };
      await this.db.meta.put({ key: DEVICE_META_KEY, value });
      return true;
    });
  }

  /**
   * Sets (or with null drops) one cart's card order reference, keeping the other carts'; the
   * read, the merge and the write are one transaction.
   */
  async setCardOrderRef(cartKey: string, orderRef: string | null): Promise<void> {
    await this.db.transaction('rw', this.db.meta, async () => {
      const current = await this.readMetaRow();
      const value = { ...(current?.value ?? defaultDeviceMeta()) };
      const refs = { ...(value.cardOrderRefs ?? {}) };
      if (orderRef === null) delete refs[cartKey];
      else refs[cartKey] = orderRef;
      value.cardOrderRefs = refs;
      await this.db.meta.put({ key: DEVICE_META_KEY, value });
    });
  }

  /**
   * A cart ended letting its card charges go to the review list: its card order reference goes,
   * and the device record takes `patch` (the cart's tab emptied), in one transaction, so the cart
   * never comes back with charges that no longer belong to it.
   */
  async letCartGo(cartKey: string, patch: Partial<DeviceMeta> = {}): Promise<void> {
    await this.db.transaction('rw', this.db.meta, async () => {
      const current = await this.readMetaRow();
      const value = { ...(current?.value ?? defaultDeviceMeta()), ...patch };
      const refs = { ...(value.cardOrderRefs ?? {}) };
      delete refs[cartKey];
      value.cardOrderRefs = refs;
      await this.db.meta.put({ key: DEVICE_META_KEY, value });
    });
  }

  async getPorkarbordGroups(): Promise<PorkarbordGroup[]> {
    return readPorkarbordGroups(await this.getMeta());
  }

  /**
   * Stores (or with null drops) the entry of one closed shift's unprinted Z report. An entry kept
   * for the shift already is changed in its place, keeping the keys the new one does not name; a
   * new one goes in front. The read, the merge and the write are one transaction.
   */
  async setUnprintedZReport(shiftClientUuid: string, entry: Omit<UnprintedZEntry, 'shiftClientUuid'> | null): Promise<void> {
    await this.db.transaction('rw', this.db.meta, async () => {
      const current = await this.readMetaRow();
      const value = { ...(current?.value ?? defaultDeviceMeta()) };
      const entries = Array.isArray(value.unprintedZReports) ? value.unprintedZReports : [];
      const others = entries.filter((other) => other?.shiftClientUuid !== shiftClientUuid);
      if (entry === null) {
        value.unprintedZReports = others;
      } else {
        const known = entries.find((other) => other?.shiftClientUuid === shiftClientUuid);
        const changed = { ...known, ...entry, shiftClientUuid };
        value.unprintedZReports = known ? entries.map((other) => (other === known ? changed : other)) : [changed, ...entries];
      }
      await this.db.meta.put({ key: DEVICE_META_KEY, value });
    });
  }

  setPorkarbordGroups(groups: PorkarbordGroup[], serverStamp: string | null, guard?: WriteGuard): Promise<boolean> {
    return this.setMeta({ porkarbordGroups: groups, porkarbordUpdatedAt: serverStamp }, guard);
  }

  /**
   * Stores one entity's pull mark, keeping the other entities' marks, together with the other
   * keys of the patch; the read, the merge and the write are one transaction.
   */
  async setPullMark(
    entity: string,
    mark: PullMark,
    patch: Partial<DeviceMeta> = {},
    guard?: WriteGuard,
    unreadable?: UnreadableUpdate,
  ): Promise<boolean> {
    return this.db.transaction('rw', this.db.meta, async () => {
      const current = await this.readMetaRow();
      if (guard && !this.tokenMatches(current, guard)) return false;
      const value = { ...(current?.value ?? defaultDeviceMeta()), ...patch };
      value.lastPull = { ...(current?.value.lastPull ?? {}), [entity]: mark };
      if (unreadable) {
        const records = readUnreadableRecords(current?.value);
        value.unreadableRecords = { ...records, [entity]: nextUnreadable(records[entity], unreadable) };
      }
      await this.db.meta.put({ key: DEVICE_META_KEY, value });
      return true;
    });
  }

  /**
   * Empties all 24 stores (counters too) and writes the device record as the defaults overlaid
   * with the given keys, in one transaction: a failure leaves the database whole.
   */
  async clearAll(keep: Partial<DeviceMeta> = {}): Promise<void> {
    const kept: Record<string, unknown> = {};
    for (const [key, value] of Object.entries(keep)) if (value !== undefined) kept[key] = value;
    await this.db.transaction('rw', this.db.tables, async () => {
      await Promise.all(this.db.tables.map((table) => table.clear()));
      await this.db.meta.put({ key: DEVICE_META_KEY, value: { ...defaultDeviceMeta(), ...kept } });
    });
  }

  /** The stored value plus 1 (0 when the counter does not exist), stored and returned. */
  async nextCounter(name: CounterName | string): Promise<number> {
    return this.db.transaction('rw', this.db.counters, async () => {
      const value = ((await this.db.counters.get(name))?.value ?? 0) + 1;
      await this.db.counters.put({ name, value });
      return value;
    });
  }

  async nextGhabzNumber(deviceCode: string): Promise<string> {
    return this.db.transaction('rw', this.db.counters, () => this.takeGhabzNumber(deviceCode));
  }

  /**
   * Advances the counter "ghabz" and forms the exit-slip number: the code, "-", n. Inside a
   * transaction that includes `counters` it takes part in that transaction.
   */
  async takeGhabzNumber(deviceCode: string): Promise<string> {
    return `${deviceCode}-${await this.nextCounter('ghabz')}`;
  }
}
