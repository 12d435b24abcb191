import { Injectable, computed, inject, signal } from '@angular/core';

import {
  Company,
  Customer,
  Dastgah,
  PosDevice,
  POS_STORE,
  WriteGuard,
  idText,
  keptMeta,
  readCompanyRecord,
  readDastgahRecord,
  readHavaleMode,
  readPosDevices,
  readServerUrl,
} from '../store';

/** What the server's `me` answer carries that the device session keeps. */
export interface MeAnswer {
  dastgah: Dastgah;
  anbarName?: string | null;
  havaleModeEmruz?: Dastgah['havaleModeEmruz'] | '';
  company: Company;
  posDeviceList?: PosDevice[] | null;
  customer?: Customer | null;
  porkarbordUpdatedAt?: string | null;
}

export interface Activation {
  token: string;
  dastgah: Dastgah;
  company: Company;
}

/** The exit-slip mode in force on a device: today's mode, else the device's, else "ruzane". */
export const havaleModeOf = readHavaleMode;

/**
 * What the register knows of its enrolment with the shop's server. Every field is a signal and
 * is mirrored under the same key in the device record, so a restart finds it again.
 */
@Injectable({ providedIn: 'root' })
export class DeviceSessionService {
  private readonly store = inject(POS_STORE);

  private readonly serverUrlState = signal('');
  private readonly deviceTokenState = signal<string | null>(null);
  private readonly deactivatedState = signal(false);
  private readonly dastgahState = signal<Dastgah | null>(null);
  private readonly companyState = signal<Company | null>(null);
  private readonly posDevicesState = signal<PosDevice[]>([]);
  private readonly loadedState = signal(false);

  /** The server address without trailing "/"; "" when none is set. */
  readonly serverUrl = this.serverUrlState.asReadonly();
  readonly deviceToken = this.deviceTokenState.asReadonly();
  /** The server has refused the token; only a successful activation clears it. */
  readonly deactivated = this.deactivatedState.asReadonly();
  readonly dastgah = this.dastgahState.asReadonly();
  readonly company = this.companyState.asReadonly();
  readonly posDevices = this.posDevicesState.asReadonly();
  readonly loaded = this.loadedState.asReadonly();
  readonly isActivated = computed(() => !!this.deviceTokenState() && !!this.serverUrlState());

  readonly havaleModeOf = havaleModeOf;

  async load(): Promise<void> {
    const meta = await this.store.getMeta();
    this.serverUrlState.set(readServerUrl(meta));
    this.deviceTokenState.set(meta.deviceToken ?? null);
    this.deactivatedState.set(meta.deactivated === true);
    this.dastgahState.set(readDastgahRecord<Dastgah>(meta.dastgah));
    this.companyState.set(readCompanyRecord<Company>(meta.company));
    this.posDevicesState.set(readPosDevices(meta));
    this.loadedState.set(true);
  }

  /** Stores the address without its trailing "/" characters; the caller trims blanks. */
  async setServerUrl(url: string): Promise<void> {
    const serverUrl = url.replace(/\/+$/, '');
    this.serverUrlState.set(serverUrl);
    await this.store.setMeta({ serverUrl });
  }

  /** True unless the answer names the device and the company this register already serves. */
  isTenantChange(dastgah: Pick<Dastgah, 'id'> | null | undefined, company: Pick<Company, 'id'> | null | undefined): boolean {
    const current = this.dastgahState();
    const currentCompany = this.companyState();
    // The session reads an id sent as a JSON number as its text; the answer holds it as sent.
    return !current || current.id !== idText(dastgah?.id) || !currentCompany || currentCompany.id !== idText(company?.id);
  }

  /** Empties the local database, keeping only the settings of this machine, and reloads the session. */
  async wipeTenantData(): Promise<void> {
    const meta = await this.store.getMeta();
    await this.store.clearAll(keptMeta(meta));
    await this.load();
  }

  /**
   * Takes a new activation at an address, both in one write: a push between the two can never
   * carry the old token to the new address.
   */
  async enrol(url: string, { token, dastgah, company }: Activation): Promise<void> {
    const serverUrl = url.replace(/\/+$/, '');
    await this.store.setMeta({ serverUrl, deviceToken: token, dastgah, company, deactivated: false });
    this.serverUrlState.set(serverUrl);
    this.deviceTokenState.set(token);
    this.dastgahState.set(readDastgahRecord<Dastgah>(dastgah));
    this.companyState.set(readCompanyRecord<Company>(company));
    this.deactivatedState.set(false);
  }

  /**
   * Empties the local database for another shop, keeping the settings of this machine, and takes
   * the new address and activation in the same transaction; then reloads the session.
   */
  async switchTenant(url: string, { token, dastgah, company }: Activation): Promise<void> {
    const meta = await this.store.getMeta();
    const serverUrl = url.replace(/\/+$/, '');
    await this.store.clearAll({ ...keptMeta(meta), serverUrl, deviceToken: token, dastgah, company, deactivated: false });
    await this.load();
  }

  async activate({ token, dastgah, company }: Activation): Promise<void> {
    this.deviceTokenState.set(token);
    this.dastgahState.set(readDastgahRecord<Dastgah>(dastgah));
    this.companyState.set(readCompanyRecord<Company>(company));
    this.deactivatedState.set(false);
    await this.store.setMeta({ deviceToken: token, dastgah, company, deactivated: false });
  }

  /**
   * Takes the device, company and card terminals of a me answer. With a guard nothing is taken
   * (false) once the stored token is no longer the guard's, so an answer for the previous
   * enrolment never lands in the session or the database of the next one.
   */
  async applyMe(me: MeAnswer, guard?: WriteGuard): Promise<boolean> {
    const dastgah: Dastgah = { ...me.dastgah };
    if (me.anbarName) dastgah.anbarName = me.anbarName;
    if (me.havaleModeEmruz) dastgah.havaleModeEmruz = me.havaleModeEmruz;
    const company = me.company ?? null;
    const posDevices = me.posDeviceList ?? [];
    const written = await this.store.setMeta({ dastgah, company, posDevices, defaultCustomer: me.customer ?? null }, guard);
    if (!written || (guard && guard.deviceToken !== this.deviceTokenState())) return false;
    this.dastgahState.set(readDastgahRecord<Dastgah>(dastgah));
    this.companyState.set(readCompanyRecord<Company>(company));
    this.posDevicesState.set(readPosDevices({ posDevices }));
    return true;
  }

  async applyTanzimat(tanzimat: Record<string, boolean>): Promise<void> {
    const current = this.dastgahState();
    if (!current) return;
    const dastgah = { ...current, tanzimat };
    // The server's answer holds the settings as it sent them.
    this.dastgahState.set(readDastgahRecord<Dastgah>(dastgah));
    await this.store.setMeta({ dastgah });
  }

  /**
   * Flags the device as refused by the server. A refusal of a request made with another token
   * than the current one (an answer that arrives after a re-activation) flags nothing; the check
   * is repeated inside the write, so the flag never lands on a newer session.
   */
  async markDeactivated(sentToken: string | null = this.deviceTokenState()): Promise<void> {
    if (sentToken !== this.deviceTokenState()) return;
    this.deactivatedState.set(true);
    await this.store.setMeta({ deactivated: true }, { deviceToken: sentToken });
  }
}
