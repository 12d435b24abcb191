// The stand-in server's whole memory: companies with their reference data, devices with their
// tokens, and every document the devices pushed.
import { randomBytes } from 'node:crypto';

import { ChangeTable, JsonObject, StampClock } from './change-log';

/** The twelve pull entities, in the order a device fetches them. */
export const PULL_ENTITIES = [
  'kala',
  'kalaGroup',
  'customer',
  'karbar',
  'miz',
  'istgah',
  'raveshPardakht',
  'hesabBanki',
  'bank',
  'pishFaktor',
  'havaleBaz',
  'customerMande',
] as const;
export type PullEntity = (typeof PULL_ENTITIES)[number];

/** Company-wide entities (marketer order statuses are kept per device). */
export type CompanyEntity = Exclude<PullEntity, 'pishFaktor'>;

const KEY_FIELD: Partial<Record<PullEntity, string>> = { customerMande: 'customerId', pishFaktor: 'clientUuid' };

export function keyFieldOf(entity: PullEntity): string {
  return KEY_FIELD[entity] ?? 'id';
}

export function isPullEntity(name: string): name is PullEntity {
  return (PULL_ENTITIES as readonly string[]).includes(name);
}

export interface CompanySeed {
  company: { id: string; name: string; logoId: string | null };
  logoPng?: Buffer | null;
  entities: Partial<Record<CompanyEntity, JsonObject[]>>;
  devices: DeviceSeed[];
}

export interface DeviceSeed {
  /** The 12 letters and digits of the activation code, without dashes. */
  activationCode: string;
  dastgah: JsonObject & { id: string; code: string; name: string };
  anbarName?: string;
  havaleModeEmruz?: string;
  posDeviceList?: JsonObject[];
  porkarbordGroups?: JsonObject[];
  /** Best-seller history of earlier days: kala id to quantity sold. */
  bestSellerHistory?: Record<string, number>;
}

export interface ShopSeed {
  companies: CompanySeed[];
}

export interface PushedDoc {
  kind: string;
  clientUuid: string;
  payload: JsonObject;
  serverId: string;
  receivedAt: string;
  /** For sales: the server day it was counted in. */
  ruzId?: string;
  /** For sales: voided by an "ebtal" event. */
  batel?: boolean;
}

export interface ServerDay {
  id: string;
  openedAt: string;
  closedAt: string | null;
}

export class DeviceState {
  token: string | null = null;
  /** Refused with 403 while set (the panel turned the device off). */
  disabled = false;
  activations = 0;
  havaleModeEmruz: string | undefined;
  anbarName: string | undefined;
  posDeviceList: JsonObject[];
  porkarbord: { groups: JsonObject[]; updatedAt: string | null };
  readonly pishFaktor: ChangeTable;
  /** Pushed documents by kind, then by clientUuid. */
  readonly docs = new Map<string, Map<string, PushedDoc>>();
  day: ServerDay | null = null;
  readonly closedDays: ServerDay[] = [];
  bestSellerHistory: Record<string, number>;

  constructor(
    readonly company: CompanyState,
    readonly activationCode: string,
    public dastgah: JsonObject & { id: string; code: string; name: string },
    seed: DeviceSeed,
    clock: StampClock,
  ) {
    this.anbarName = seed.anbarName;
    this.havaleModeEmruz = seed.havaleModeEmruz;
    this.posDeviceList = seed.posDeviceList ?? [];
    this.porkarbord = {
      groups: seed.porkarbordGroups ?? [],
      updatedAt: seed.porkarbordGroups ? clock.change() : null,
    };
    this.pishFaktor = new ChangeTable(clock, 'clientUuid');
    this.bestSellerHistory = seed.bestSellerHistory ?? {};
  }

  docsOf(kind: string): Map<string, PushedDoc> {
    let map = this.docs.get(kind);
    if (!map) this.docs.set(kind, (map = new Map()));
    return map;
  }
}

export class CompanyState {
  readonly tables = {} as Record<CompanyEntity, ChangeTable>;
  readonly devices: DeviceState[] = [];

  constructor(
    public company: { id: string; name: string; logoId: string | null },
    public logoPng: Buffer | null,
    clock: StampClock,
  ) {
    for (const entity of PULL_ENTITIES) {
      if (entity !== 'pishFaktor') this.tables[entity] = new ChangeTable(clock, keyFieldOf(entity));
    }
  }
}

export class ShopState {
  readonly clock: StampClock;
  companies: CompanyState[] = [];
  private serial = 1000;

  constructor(now: () => number = Date.now) {
    this.clock = new StampClock(now);
  }

  load(seed: ShopSeed): void {
    this.companies = [];
    for (const c of seed.companies) {
      const company = new CompanyState({ ...c.company }, c.logoPng ?? null, this.clock);
      for (const [entity, records] of Object.entries(c.entities) as [CompanyEntity, JsonObject[]][]) {
        for (const record of records) company.tables[entity].put(structuredClone(record));
      }
      for (const d of c.devices) {
        const code = normalizeActivationCode(d.activationCode);
        company.devices.push(new DeviceState(company, code, structuredClone(d.dastgah), d, this.clock));
      }
      this.companies.push(company);
    }
  }

  devices(): DeviceState[] {
    return this.companies.flatMap((c) => c.devices);
  }

  deviceByCode(code: string): DeviceState | undefined {
    const wanted = normalizeActivationCode(code);
    return this.devices().find((d) => d.activationCode === wanted);
  }

  deviceByToken(token: string): DeviceState | undefined {
    return this.devices().find((d) => d.token !== null && d.token === token);
  }

  deviceById(id: string): DeviceState | undefined {
    return this.devices().find((d) => d.dastgah.id === id);
  }

  /** A new token for the device; the token it had before stops working. */
  issueToken(device: DeviceState): string {
    device.token = randomBytes(24).toString('base64url');
    device.activations++;
    return device.token;
  }

  nextServerId(prefix: string): string {
    return `${prefix}-${++this.serial}`;
  }

  /** The number in the last server id given, for a saved shop. */
  lastSerial(): number {
    return this.serial;
  }

  /** Continues a saved shop's server ids, so none is given twice. */
  resumeSerial(serial: number): void {
    this.serial = Math.max(this.serial, serial);
  }
}

/** Letters and digits only, upper case: "abcd-efgh-1234" and "ABCDEFGH1234" name one device. */
export function normalizeActivationCode(code: string): string {
  return code.replace(/[^A-Za-z0-9]/g, '').toUpperCase();
}

/** The code as a device shows and sends it: "XXXX-XXXX-XXXX". */
export function formatActivationCode(code: string): string {
  return normalizeActivationCode(code).replace(/(.{4})(?=.)/g, '$1-');
}
