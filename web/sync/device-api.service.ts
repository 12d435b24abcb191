import { HttpClient, HttpContext, HttpParams } from '@angular/common/http';
import { Injectable, inject } from '@angular/core';
import { Observable, firstValueFrom } from 'rxjs';

import type { Company, Dastgah, PorkarbordGroup } from '../store';
import { DEVICE_API_PATH, DEVICE_API_SERVER, LONG_DEVICE_REQUEST } from './device-api.interceptor';
import type { MeAnswer } from './device-session.service';

/** The twelve pull entities, in the order a pull run fetches them. */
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

export const PULL_PAGE_SIZE = 500;

export interface ActivateAnswer {
  token: string;
  dastgah: Dastgah;
  company: Company;
}

export type { MeAnswer };

export interface PullAnswer<T = Record<string, unknown>> {
  items?: (T & { deleted?: boolean })[];
  nextCursor?: string | null;
  serverTime?: string;
}

/** The push body: the nine arrays of queued payloads, every one present. */
export interface PushBody {
  shiftha: object[];
  customers: object[];
  pishFaktorha: object[];
  faktors: object[];
  ebtalha: object[];
  hazineha: object[];
  jabejaeiha: object[];
  ghabzha: object[];
  auditha: object[];
}

export interface PushResult {
  clientUuid: string;
  kind: string;
  /** "ok", "duplicate", or any other text for a rejection. */
  status: string;
  message?: string | null;
  serverId?: string | null;
  havaleMode?: string | null;
}

export interface PushAnswer {
  results?: PushResult[];
}

/** The day figures that the day answer and the close answer share. */
export interface DayFigures {
  tedadForosh: number;
  jameForosh: string;
  jameBargasht: string;
  jameNaghd: string;
  jamePos: string;
  jameNasie: string;
}

export interface RuzAnswer extends DayFigures {
  /** Null when no day is open. */
  ruz: unknown;
  jameEnteghal?: string;
  tedadMovaghat?: number;
  tedadBatel?: number;
  tedadShiftBaz?: number;
}

export interface BastanRuzAnswer extends DayFigures {
  /** "baz" while the day is still open. */
  vaziat: string;
}

export interface EtebarAnswer {
  mande: string | number;
  saghf: string | null;
}

export interface PorkarbordAnswer {
  groups: PorkarbordGroup[];
  updatedAt: string | null;
}

/** A favourites group as sent; `id` is absent for a new group. */
export type PorkarbordGroupInput = Omit<PorkarbordGroup, 'id'> & { id?: PorkarbordGroup['id'] };

export interface BestSeller {
  kalaId: string;
  teadad: string | number;
}

export interface EditFaktorAnswer {
  id?: string | null;
  mojodiManfi?: boolean;
}

export interface TanzimatAnswer {
  tanzimat?: Record<string, boolean>;
}

/** A path parameter as one URL path segment: ids are opaque texts and may hold "/", "?" or blanks. */
function segment(value: string): string {
  return encodeURIComponent(value);
}

/**
 * The typed client of the shop's device API: one operation per endpoint, each sending one
 * request and giving back the one answer. A failure rejects with {`status`, `error`}
 * (`HttpErrorResponse`; status 0 when no answer arrived). The interceptor adds the server
 * address, the device token and the time limit.
 */
@Injectable({ providedIn: 'root' })
export class DeviceApiService {
  private readonly http = inject(HttpClient);

  /**
   * Enrols the device with the code as typed ("XXXX-XXXX-XXXX"). With `serverUrl` the request goes
   * to that address; the stored device token travels only when it is the stored address.
   */
  activate(code: string, appVersion: string, serverUrl?: string): Promise<ActivateAnswer> {
    const context = serverUrl === undefined ? undefined : new HttpContext().set(DEVICE_API_SERVER, serverUrl);
    return this.send(this.http.post<ActivateAnswer>(this.path('activate'), { code, appVersion }, { context }));
  }

  me(): Promise<MeAnswer> {
    return this.send(this.http.get<MeAnswer>(this.path('me')));
  }

  pull<T = Record<string, unknown>>(
    entity: PullEntity,
    since: string | null,
    cursor: string | null,
    limit: number = PULL_PAGE_SIZE,
  ): Promise<PullAnswer<T>> {
    let params = new HttpParams().set('entity', entity).set('limit', String(limit));
    if (since) params = params.set('since', since);
    if (cursor) params = params.set('cursor', cursor);
    return this.send(this.http.get<PullAnswer<T>>(this.path('pull'), { params, context: this.long() }));
  }

  push(body: PushBody): Promise<PushAnswer> {
    return this.send(this.http.post<PushAnswer>(this.path('push'), body, { context: this.long() }));
  }

  getRuz(): Promise<RuzAnswer> {
    return this.send(this.http.get<RuzAnswer>(this.path('ruz')));
  }

  bastanRuz(): Promise<BastanRuzAnswer> {
    return this.send(this.http.post<BastanRuzAnswer>(this.path('ruz/bastan'), {}));
  }

  getCustomerEtebar(customerId: string): Promise<EtebarAnswer> {
    return this.send(this.http.get<EtebarAnswer>(this.path(`customer/${segment(customerId)}/etebar`)));
  }

  /** The server's figures of a shift, with the field names of the shift report. */
  getShiftReport<T = Record<string, unknown>>(shiftClientUuid: string): Promise<T> {
    return this.send(this.http.get<T>(this.path(`shift/${segment(shiftClientUuid)}/report`)));
  }

  getCompanyLogo(): Promise<Blob> {
    return this.send(this.http.get(this.path('company-logo'), { responseType: 'blob' }));
  }

  getPorkarbord(): Promise<PorkarbordAnswer> {
    return this.send(this.http.get<PorkarbordAnswer>(this.path('porkarbord')));
  }

  putPorkarbord(groups: PorkarbordGroupInput[]): Promise<PorkarbordAnswer> {
    return this.send(this.http.put<PorkarbordAnswer>(this.path('porkarbord'), { groups }));
  }

  getPorForosh(days = 30, limit = 40): Promise<BestSeller[]> {
    const params = new HttpParams().set('days', String(days)).set('limit', String(limit));
    return this.send(this.http.get<BestSeller[]>(this.path('por-forosh'), { params }));
  }

  editFaktor(clientUuid: string, payload: object): Promise<EditFaktorAnswer> {
    return this.send(this.http.put<EditFaktorAnswer>(this.path(`faktor/${segment(clientUuid)}`), payload));
  }

  async deleteFaktor(clientUuid: string): Promise<void> {
    await this.send(this.http.delete(this.path(`faktor/${segment(clientUuid)}`)));
  }

  putTanzimat(tanzimat: Record<string, boolean>): Promise<TanzimatAnswer> {
    return this.send(this.http.put<TanzimatAnswer>(this.path('tanzimat'), { tanzimat }));
  }

  private path(relative: string): string {
    return `${DEVICE_API_PATH}/${relative}`;
  }

  private long(): HttpContext {
    return new HttpContext().set(LONG_DEVICE_REQUEST, true);
  }

  private send<T>(request: Observable<T>): Promise<T> {
    return firstValueFrom(request);
  }
}
