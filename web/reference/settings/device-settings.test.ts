import type { DeviceMeta } from '../../store';
import {
  DeviceSettings,
  STORAGE_NOT_PERSISTENT,
  STORAGE_PERSISTENT,
  STORAGE_UNSUPPORTED,
  UPDATE_CHECKING,
  UPDATE_FOUND,
  UPDATE_NONE,
  type UpdateCheck,
} from './device-settings';
import { SETTING_NOT_SAVED } from './stored-setting';

function setUp(updates: Partial<UpdateCheck> = {}, storagePersisted: (() => Promise<boolean>) | null = null) {
  const writes: Partial<DeviceMeta>[] = [];
  const idle: number[] = [];
  /** While true, the store refuses every write, as a full or broken database does. */
  const refusing = { on: false };
  const refuse = () => {
    if (refusing.on) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
  };
  const model = new DeviceSettings({
    store: { setMeta: async (patch) => (refuse(), void writes.push(patch)) },
    setIdleMinutes: async (minutes) => (idle.push(minutes), refuse()),
    updates: { checkNow: async () => undefined, checkError: () => null, available: () => null, serverVersion: () => null, ...updates },
    storagePersisted,
  });
  return { model, writes, idle, refusing };
}

describe('DeviceSettings', () => {
  it('opens with the defaults of absent keys', () => {
    const { model } = setUp();
    model.load({});
    expect([model.receiptTemplate(), model.receiptHeader(), model.receiptFooter(), model.autoPrint(), model.tileLayout(), model.idleMinutes()])
      .toEqual(['jadvali', '', '', true, false, 5]);
    model.load({ saleLayout: 'tile', autoPrint: false, idleLockMinutes: 12, receiptTemplate: 'sade' });
    expect([model.tileLayout(), model.autoPrint(), model.idleMinutes(), model.receiptTemplate()]).toEqual([true, false, 12, 'sade']);
  });

  it('stores the template, header and footer together on a change of any one', async () => {
    const { model, writes } = setUp();
    model.load({ receiptTemplate: 'bozorg', receiptHeader: 'تهران', receiptFooter: 'ممنون' });
    await model.changeReceipt({ header: 'تهران، خیابان ۱' });
    expect(writes).toEqual([{ receiptTemplate: 'bozorg', receiptHeader: 'تهران، خیابان ۱', receiptFooter: 'ممنون' }]);
  });

  it('accepts idle minutes of 1 to 60 only', async () => {
    const { model, idle } = setUp();
    model.load({ idleLockMinutes: 7 });
    for (const typed of ['0', '61', 'چند', '']) await model.typeIdleMinutes(typed);
    expect([idle, model.idleMinutes()]).toEqual([[], 7]);
    // The last refusal is told by the field's name until minutes are taken.
    expect(model.idleRefusal()).toBe('«دقیقه تا قفل خودکار» باید عددی از ۱ تا ۶۰ باشد.');
    await model.typeIdleMinutes('۶۰');
    await model.typeIdleMinutes('1');
    expect([idle, model.idleMinutes(), model.idleRefusal()]).toEqual([[60, 1], 1, null]);
  });

  it.each<[string, (model: DeviceSettings) => Promise<boolean>, (model: DeviceSettings) => unknown, unknown]>([
    ['a receipt text', (m) => m.changeReceipt({ header: 'شعبهٔ ۲' }), (m) => [m.receiptTemplate(), m.receiptHeader()], ['sade', 'تهران']],
    ['the automatic print', (m) => m.setAutoPrint(true), (m) => m.autoPrint(), false],
    ['the tile layout', (m) => m.setTileLayout(true), (m) => m.tileLayout(), false],
    ['the idle minutes', (m) => m.typeIdleMinutes('9'), (m) => m.idleMinutes(), 7],
  ])('%s the store refuses goes back to the stored value and is told', async (_name, change, shown, stored) => {
    const { model, writes, idle, refusing } = setUp();
    model.load({ receiptTemplate: 'sade', receiptHeader: 'تهران', autoPrint: false, idleLockMinutes: 7 });
    refusing.on = true;
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(await change(model)).toBe(false);
    expect([shown(model), model.writes.error(), writes]).toEqual([stored, SETTING_NOT_SAVED, []]);
    // The idle lock in force is the stored one again.
    if (idle.length > 0) expect(idle.at(-1)).toBe(7);
    refusing.on = false;
    expect(await change(model)).toBe(true);
    expect(model.writes.error()).toBeNull();
    error.mockRestore();
  });

  it.each<[string, Partial<UpdateCheck>, string]>([
    ['a failed check', { checkError: () => 'HTTP 500', available: () => '2.0.0', serverVersion: () => '2.0.0' }, 'بررسی انجام نشد: HTTP 500'],
    ['a new version', { available: () => '2.0.0', serverVersion: () => '2.0.0' }, UPDATE_FOUND],
    ['the server version known', { serverVersion: () => '1.4.0' }, 'برنامه بهروز است (آخرین نسخه روی سرور: 1.4.0).'],
    ['nothing known', {}, UPDATE_NONE],
  ])('the update note after %s', async (_name, updates, note) => {
    let during: string | null = null;
    const { model } = setUp({ ...updates, checkNow: async () => void (during = model.updateNote()) });
    await model.checkUpdate();
    expect([during, model.updateNote()]).toEqual([UPDATE_CHECKING, note]);
  });

  it.each<[string, (() => Promise<boolean>) | null, string]>([
    ['no query offered', null, STORAGE_UNSUPPORTED],
    ['persistent', async () => true, STORAGE_PERSISTENT],
    ['not persistent', async () => false, STORAGE_NOT_PERSISTENT],
  ])('the storage note when %s', async (_name, persisted, note) => {
    const { model } = setUp({}, persisted);
    await model.checkStorage();
    expect(model.storageNote()).toBe(note);
  });
});
