import { computed, signal } from '@angular/core';

import { formatRial, toFa } from '../text';
import type { UnsettledCardCharges } from '../store';
import type { ActivateAnswer } from './device-api.service';
import type { DeviceSessionService } from './device-session.service';
import type { PullProgress } from './reference-pull';

/** The application version the register reports when it enrols. */
export const APP_VERSION = '1.0.0';

export const ACTIVATION_FAILED = 'فعالسازی ناموفق بود. آدرس سرور و کد را بررسی کنید.';
export const ACTIVATION_CANCELLED = 'فعالسازی لغو شد؛ اطلاعات صندوق قبلی دستنخورده باقی ماند.';
export const WIPING_LABEL = 'در حال پاکسازی اطلاعات صندوق قبلی…';
export const FIRST_PULL_LABEL = 'در حال دریافت اطلاعات اولیه…';

const ENTITY_LABELS: Readonly<Record<string, string>> = {
  kala: 'کالاها',
  kalaGroup: 'گروههای کالا',
  customer: 'طرفحسابها',
  karbar: 'اپراتورها',
  miz: 'میزها',
  istgah: 'ایستگاههای آشپزخانه',
};

const CODE_LENGTH = 12;

/** Open or paid and unused card charges, which a switch would wipe, and where they are settled. */
export function cardChargesSwitchBlocker({ count, total }: UnsettledCardCharges): string {
  return `${toFa(count)} پرداخت کارتی به مبلغ ${formatRial(total)} ریال روی این صندوق هنوز تعیین تکلیف نشده است. پیش از فعالسازی برای صندوق یا شرکت دیگر، وارد صندوق شوید و در «تنظیمات»، فهرست «پرداختهای نیازمند بررسی»، تکلیفشان را روشن کنید.`;
}

/** Letters and digits only, upper case, at most twelve, in groups of four joined by "-". */
export function formatCode(raw: string): string {
  const chars = raw.replace(/[^A-Za-z0-9]/g, '').toUpperCase().slice(0, CODE_LENGTH);
  return chars.replace(/(.{4})(?=.)/g, '$1-');
}

export const SERVER_URL_INVALID = 'آدرس سرور نامعتبر است؛ آن را کامل، مانند https://pos.example.com، بدون نام کاربری، «?» و «#» وارد کنید.';

/**
 * The address as it is stored (no blanks around it, no trailing "/"), or null unless it is a
 * plain http or https address: no user part (not even an empty one: any "@" before the path),
 * query or fragment, and no backslash, which browsers and the desktop host would read as
 * different hosts.
 */
export function parseServerUrl(text: string): string | null {
  const trimmed = text.trim().replace(/\/+$/, '');
  if (!/^https?:\/\/[^/]/i.test(trimmed) || /[\\?#\s]/.test(trimmed)) return null;
  if (/^https?:\/\/[^/]*@/i.test(trimmed)) return null;
  let url: URL;
  try {
    url = new URL(trimmed);
  } catch {
    return null;
  }
  if (url.username !== '' || url.password !== '' || url.hostname === '') return null;
  return trimmed;
}

/**
 * The `message` of a failed request's JSON body, else the fixed sentence. A network or timeout
 * error object is not a body: its English text never reaches the operator.
 */
export function activationErrorText(failure: unknown): string {
  const body = (failure as { error?: unknown } | null)?.error;
  const isJsonObject = typeof body === 'object' && body !== null && Object.getPrototypeOf(body) === Object.prototype;
  const message = isJsonObject ? (body as { message?: unknown }).message : null;
  return typeof message === 'string' && message !== '' ? message : ACTIVATION_FAILED;
}

export interface PendingSwitch {
  res: ActivateAnswer;
  unsent: number;
  previousCompany: string;
  previousDastgah: string;
  previousServerUrl: string;
  /** The address the answer came from; stored only once the switch goes ahead. */
  serverUrl: string;
}

/** What the activation flow needs of the rest of the web UI. */
export interface ActivationDeps {
  session: Pick<
    DeviceSessionService,
    'serverUrl' | 'company' | 'dastgah' | 'isTenantChange' | 'enrol' | 'switchTenant'
  >;
  api: { activate(code: string, appVersion: string, serverUrl?: string): Promise<ActivateAnswer> };
  sync: {
    pullAll(onProgress?: (progress: PullProgress) => void): Promise<void>;
    exclusive<T>(task: () => Promise<T>): Promise<T>;
  };
  countUnsentOutbox(): Promise<number>;
  /** Card charges that only this register records: open ones, and paid ones no sale took. */
  unsettledCardCharges(): Promise<UnsettledCardCharges>;
  navigate(path: string): Promise<unknown>;
  /** Starts the web UI again from its base address. */
  reload(): void;
  /** The address offered when the session has none. */
  fallbackServerUrl: string;
}

/**
 * Enrolment of the register with a device of the shop's server. The typed address is stored only
 * once the server has accepted the code, so a failed or cancelled attempt leaves the register
 * talking to the server it had.
 */
export class ActivationFlow {
  readonly serverUrl = signal('');
  readonly code = signal('');
  readonly busy = signal(false);
  readonly error = signal<string | null>(null);
  readonly progress = signal<PullProgress | null>(null);
  readonly wiping = signal(false);
  readonly pendingSwitch = signal<PendingSwitch | null>(null);

  readonly canSubmit = computed(
    () => this.serverUrl().trim() !== '' && this.code().replace(/[^A-Za-z0-9]/g, '').length === CODE_LENGTH,
  );

  readonly progressPercent = computed(() => {
    const p = this.progress();
    return p && p.total > 0 ? Math.round(((p.index + 1) / p.total) * 100) : 0;
  });

  readonly progressLabel = computed(() => {
    if (this.wiping()) return WIPING_LABEL;
    const p = this.progress();
    if (!p) return FIRST_PULL_LABEL;
    const label = ENTITY_LABELS[p.entity] ?? p.entity;
    return `در حال دریافت ${label} (${toFa(p.index + 1)}/${toFa(p.total)})`;
  });

  readonly switchMessage = computed(() => {
    const s = this.pendingSwitch();
    if (!s) return '';
    return (
      `این کد متعلق به «${s.res.dastgah?.name ?? ''}» از شرکت «${s.res.company?.name ?? ''}» است، ` +
      `اما روی این دستگاه ${toFa(s.unsent)} رکورد ارسالنشده از «${s.previousDastgah}» شرکت «${s.previousCompany}» مانده است.`
    );
  });

  private readonly onProgress = (progress: PullProgress) => this.progress.set(progress);

  constructor(private readonly deps: ActivationDeps) {
    this.serverUrl.set(deps.session.serverUrl() || deps.fallbackServerUrl);
  }

  /** The address as typed; an error shown for the previous text no longer applies. */
  typeServerUrl(text: string): void {
    this.serverUrl.set(text);
    this.error.set(null);
  }

  typeCode(raw: string): string {
    const code = formatCode(raw);
    this.code.set(code);
    return code;
  }

  async activate(): Promise<void> {
    if (this.busy() || !this.canSubmit()) return;
    const { session, api } = this.deps;
    const serverUrl = parseServerUrl(this.serverUrl());
    if (serverUrl === null) {
      this.error.set(SERVER_URL_INVALID);
      return;
    }
    this.error.set(null);
    this.progress.set(null);
    this.busy.set(true);
    const previousServerUrl = session.serverUrl();
    try {
      const res = await api.activate(this.code(), APP_VERSION, serverUrl);
      if (!session.isTenantChange(res.dastgah, res.company)) {
        await session.enrol(serverUrl, { token: res.token, dastgah: res.dastgah, company: res.company });
        await this.deps.sync.pullAll(this.onProgress);
        await this.deps.navigate('/login');
        this.busy.set(false);
        return;
      }
      // Refused before any question: no confirmation may wipe the only record of a customer's charge.
      if (await this.refuseForCardCharges()) return;
      const unsent = await this.deps.countUnsentOutbox();
      if (unsent > 0) {
        this.pendingSwitch.set({
          res,
          unsent,
          previousCompany: session.company()?.name || 'نامشخص',
          previousDastgah: session.dastgah()?.name || 'صندوق قبلی',
          previousServerUrl,
          serverUrl,
        });
        return;
      }
      await this.switchTenant(res, serverUrl);
    } catch (failure) {
      this.fail(failure);
    }
  }

  async confirmSwitch(): Promise<void> {
    const pending = this.pendingSwitch();
    if (!pending) return;
    this.pendingSwitch.set(null);
    try {
      await this.switchTenant(pending.res, pending.serverUrl);
    } catch (failure) {
      this.fail(failure);
    }
  }

  /** The address was never changed, so the previous shop's register is exactly as it was. */
  cancelSwitch(): void {
    if (!this.pendingSwitch()) return;
    this.pendingSwitch.set(null);
    this.error.set(ACTIVATION_CANCELLED);
    this.busy.set(false);
  }

  private async switchTenant(res: ActivateAnswer, serverUrl: string): Promise<void> {
    const { session, sync } = this.deps;
    // A register never enrolled has nothing of another shop to clear; it is only fetching.
    this.wiping.set(session.dastgah() !== null);
    let switched: boolean;
    try {
      // Checked again under the lock, right before the wipe: a charge may have come in meanwhile.
      switched = await sync.exclusive(async () => {
        if (await this.refuseForCardCharges()) return false;
        await session.switchTenant(serverUrl, { token: res.token, dastgah: res.dastgah, company: res.company });
        return true;
      });
    } finally {
      this.wiping.set(false);
    }
    if (!switched) return;
    await sync.pullAll(this.onProgress);
    this.deps.reload();
  }

  /** True, with the reason shown, while card charges are still to settle on this register. */
  private async refuseForCardCharges(): Promise<boolean> {
    const charges = await this.deps.unsettledCardCharges();
    if (charges.count === 0) return false;
    this.error.set(cardChargesSwitchBlocker(charges));
    this.busy.set(false);
    return true;
  }

  private fail(failure: unknown): void {
    this.error.set(activationErrorText(failure));
    this.busy.set(false);
  }
}
