// The whole shop as plain JSON, so a stand-in started by hand can carry its devices, tokens and
// documents over to the next run: a register enrolled yesterday still finds its token today.
import { ChangeEntry, JsonObject } from './change-log';
import { CompanyEntity, CompanyState, DeviceState, PULL_ENTITIES, PushedDoc, ServerDay, ShopState } from './shop-state';

/** Changes whenever the saved form does; a file of another form is not read. */
export const SNAPSHOT_FORMAT = 'sormelin-stand-in-shop/1';

export interface ShopSnapshot {
  format: typeof SNAPSHOT_FORMAT;
  lastStamp: number;
  serial: number;
  companies: CompanySnapshot[];
}

interface CompanySnapshot {
  company: { id: string; name: string; logoId: string | null };
  /** Base64 of the logo's PNG bytes. */
  logoPng: string | null;
  tables: Partial<Record<CompanyEntity, ChangeEntry[]>>;
  devices: DeviceSnapshot[];
}

interface DeviceSnapshot {
  activationCode: string;
  dastgah: JsonObject & { id: string; code: string; name: string };
  token: string | null;
  disabled: boolean;
  activations: number;
  havaleModeEmruz: string | null;
  anbarName: string | null;
  posDeviceList: JsonObject[];
  porkarbord: { groups: JsonObject[]; updatedAt: string | null };
  pishFaktor: ChangeEntry[];
  docs: Record<string, PushedDoc[]>;
  day: ServerDay | null;
  closedDays: ServerDay[];
  bestSellerHistory: Record<string, number>;
}

export function snapshotOf(shop: ShopState): ShopSnapshot {
  return {
    format: SNAPSHOT_FORMAT,
    lastStamp: shop.clock.lastStamp(),
    serial: shop.lastSerial(),
    companies: shop.companies.map((c) => ({
      company: { ...c.company },
      logoPng: c.logoPng ? c.logoPng.toString('base64') : null,
      tables: Object.fromEntries(Object.entries(c.tables).map(([entity, table]) => [entity, table.dump()])),
      devices: c.devices.map(deviceSnapshot),
    })),
  };
}

function deviceSnapshot(d: DeviceState): DeviceSnapshot {
  return {
    activationCode: d.activationCode,
    dastgah: structuredClone(d.dastgah),
    token: d.token,
    disabled: d.disabled,
    activations: d.activations,
    havaleModeEmruz: d.havaleModeEmruz ?? null,
    anbarName: d.anbarName ?? null,
    posDeviceList: structuredClone(d.posDeviceList),
    porkarbord: structuredClone(d.porkarbord),
    pishFaktor: d.pishFaktor.dump(),
    docs: Object.fromEntries([...d.docs.entries()].map(([kind, docs]) => [kind, structuredClone([...docs.values()])])),
    day: d.day ? { ...d.day } : null,
    closedDays: d.closedDays.map((day) => ({ ...day })),
    bestSellerHistory: { ...d.bestSellerHistory },
  };
}

/** Replaces the shop's whole memory by a saved one; throws when the value is not a saved shop. */
export function restoreSnapshot(shop: ShopState, value: unknown): void {
  const snap = value as ShopSnapshot;
  if (typeof value !== 'object' || value === null || snap.format !== SNAPSHOT_FORMAT || !Array.isArray(snap.companies)) {
    throw new Error(`not a saved shop of the form ${SNAPSHOT_FORMAT}`);
  }
  const companies = snap.companies.map((c) => {
    const company = new CompanyState({ ...c.company }, c.logoPng ? Buffer.from(c.logoPng, 'base64') : null, shop.clock);
    for (const entity of PULL_ENTITIES) {
      if (entity !== 'pishFaktor') company.tables[entity].restore(c.tables[entity] ?? []);
    }
    for (const d of c.devices) company.devices.push(restoreDevice(company, d, shop));
    return company;
  });
  shop.companies = companies;
  shop.clock.resumeAfter(snap.lastStamp);
  shop.resumeSerial(snap.serial);
}

function restoreDevice(company: CompanyState, d: DeviceSnapshot, shop: ShopState): DeviceState {
  const device = new DeviceState(company, d.activationCode, structuredClone(d.dastgah), { activationCode: d.activationCode, dastgah: d.dastgah }, shop.clock);
  device.token = d.token;
  device.disabled = d.disabled;
  device.activations = d.activations;
  device.havaleModeEmruz = d.havaleModeEmruz ?? undefined;
  device.anbarName = d.anbarName ?? undefined;
  device.posDeviceList = structuredClone(d.posDeviceList);
  device.porkarbord = structuredClone(d.porkarbord);
  device.pishFaktor.restore(d.pishFaktor);
  for (const [kind, docs] of Object.entries(d.docs)) {
    const map = device.docsOf(kind);
    for (const doc of docs) map.set(doc.clientUuid, structuredClone(doc));
  }
  device.day = d.day ? { ...d.day } : null;
  device.closedDays.push(...d.closedDays.map((day) => ({ ...day })));
  device.bestSellerHistory = { ...d.bestSellerHistory };
  return device;
}
