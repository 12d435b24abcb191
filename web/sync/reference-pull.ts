import type {
  Customer,
  CustomerMande,
  DeviceMeta,
  PishFaktorStatusItem,
  PosStore,
  ReferenceStoreName,
  RefusedLogo,
  WriteGuard,
} from '../store';
import { isTombstone, readReferenceRecord, unreadableRecordLabel, uuid7, type UnreadableUpdate } from '../store';
import { errorBodyFailure } from './device-api-failure';
import type { DeviceApiService, MeAnswer, PullAnswer, PullEntity } from './device-api.service';
import { PULL_ENTITIES } from './device-api.service';
import type { DeviceSessionService } from './device-session.service';
import { refusedLogoNotice } from './pull-notices';
import {
  ActivationChanged,
  PULL_LABEL,
  SyncError,
  WRONG_DEVICE_MESSAGE,
  isHttpFailure,
  pullStoppedMessage,
  storeFailedMessage,
} from './sync-failure';
import type { SyncState } from './sync-state';
import type { SyncPlatform } from './sync-platform';

/** Told to a caller of `pullAll` before each entity. */
export interface PullProgress {
  entity: PullEntity;
  index: number;
  total: number;
}

/**
 * A pull of one entity stops with an error after this many pages (500 items each): far beyond any
 * shop, so only a server that keeps handing out new cursors reaches it.
 */
export const PULL_PAGE_CAP = 2_000;

/** Party balances are pulled in full, and pruned, at the latest this long after the last full pull. */
export const CUSTOMER_MANDE_FULL_PULL_MS = 21_600_000;

type Item = Record<string, unknown> & { deleted?: boolean };

interface EntityRule {
  /** Writes one page; `askedAt` is when the page was asked for. */
  write(store: PosStore, items: Item[], guard: WriteGuard, askedAt: string): Promise<boolean>;
  /** The store the entity's records are read from, and how an item is stored there (as sent, unless given). */
  reads?: { store: ReferenceStoreName; stored?: (item: Item) => unknown };
  /** The value the item is stored under; the item's `id` when absent. */
  key?: (item: Item) => unknown;
  /** Set for the entities whose full pull leaves exactly what the server listed. */
  prune?: { store: ReferenceStoreName; key: string };
}

function text(value: unknown): string | null {
  return value === null || value === undefined || value === '' ? null : String(value);
}

/** A value the store can key a record by: a text that is not blank, or a finite number. */
function isStoreKey(value: unknown): boolean {
  return typeof value === 'string' ? value.trim() !== '' : typeof value === 'number' && Number.isFinite(value);
}

/** A party is stored under its server id, or its clientUuid while the server gives it none. */
function partyKey(item: Item): unknown {
  return isStoreKey(item['id']) ? item['id'] : item['clientUuid'];
}

/** A party as the server lists it, in the shape of the local party record. */
export function customerFromPull(item: Item): Customer {
  const id = text(item['id']);
  const party: Customer = {
    id,
    clientUuid: String(partyKey(item)),
    code: text(item['code']),
    name: item['name'] as string,
    mobile: (item['mobile'] as string | null | undefined) ?? '',
    saghfEtebar: (item['saghfEtebar'] as string | null | undefined) ?? null,
    updatedAt: item['updatedAt'] as string,
    isLocalOnly: false,
  };
  if (item.deleted !== undefined) party.deleted = item.deleted;
  return party;
}

const as = <T>(items: Item[]) => items as unknown as T[];

const ENTITY_RULES: Record<PullEntity, EntityRule> = {
  kala: { write: (s, items, g) => s.putKala(as(items), g), reads: { store: 'kala' } },
  kalaGroup: { write: (s, items, g) => s.putKalaGroup(as(items), g), reads: { store: 'kalaGroup' } },
  customer: {
    write: (s, items, g) => s.putCustomer(items.map(customerFromPull), g),
    key: partyKey,
    reads: { store: 'customer', stored: customerFromPull },
  },
  karbar: { write: (s, items, g) => s.putKarbar(as(items), g), reads: { store: 'karbar' } },
  miz: { write: (s, items, g) => s.putMiz(as(items), g), reads: { store: 'miz' } },
  istgah: { write: (s, items, g) => s.putIstgah(as(items), g), reads: { store: 'istgah' } },
  raveshPardakht: { write: (s, items, g) => s.putRaveshPardakht(as(items), g), reads: { store: 'raveshPardakht' } },
  hesabBanki: {
    write: (s, items, g) => s.putHesabBanki(as(items), g),
    prune: { store: 'hesabBanki', key: 'id' },
    reads: { store: 'hesabBanki' },
  },
  bank: { write: (s, items, g) => s.putBank(as(items), g), prune: { store: 'bank', key: 'id' }, reads: { store: 'bank' } },
  pishFaktor: {
    write: (s, items, g) => s.applyPishFaktorStatus(as<PishFaktorStatusItem>(items), g),
    key: (item) => item['clientUuid'],
  },
  // A draft carries what the server had when the page was asked for, not when it was stored:
  // an exit slip accepted in between still holds its quantity against it.
  havaleBaz: {
    write: (s, items, g, askedAt) => s.putHavaleBaz(as(items.map((item) => ({ ...item, pulledAt: askedAt }))), g),
    prune: { store: 'havaleBaz', key: 'id' },
    reads: { store: 'havaleBaz' },
  },
  customerMande: {
    write: (s, items, g) => s.putCustomerMande(as<CustomerMande>(items), g),
    key: (item) => item['customerId'],
    prune: { store: 'customerMande', key: 'customerId' },
    reads: { store: 'customerMande' },
  },
};

/**
 * Which records of a page the register can read as stored, by key: the pull stores them all as
 * sent, and the reads of the store leave out those it cannot read, which the sync page names.
 */
function sortReadable(rule: EntityRule, items: readonly Item[], seen: UnreadableUpdate): void {
  const reads = rule.reads;
  if (!reads) return;
  const keyOf = rule.key ?? ((item: Item) => item['id']);
  for (const item of items) {
    const key = String(keyOf(item));
    const stored = reads.stored ? reads.stored(item) : item;
    if (isTombstone(item) || readReferenceRecord(reads.store, stored) !== null) {
      (seen.cleared as string[]).push(key);
      delete seen.found[key];
    } else {
      seen.found[key] = unreadableRecordLabel(stored, key);
    }
  }
}

/**
 * The records of a page the store can key, and how many it cannot: one record without its key
 * would fail the whole page's write, and with it every later entity of every run.
 */
function keyedItems(rule: EntityRule, items: readonly unknown[]): { keyed: Item[]; skipped: number } {
  const keyOf = rule.key ?? ((item: Item) => item['id']);
  const keyed = items.filter(
    (item): item is Item => typeof item === 'object' && item !== null && !Array.isArray(item) && isStoreKey(keyOf(item as Item)),
  );
  return { keyed, skipped: items.length - keyed.length };
}

/** A logo larger than this is refused: the receipts and the frame show it a few centimetres wide. */
export const LOGO_MAX_BYTES = 256 * 1024;

/** A logo the device will not use; remembered by its id so it is not fetched again. */
class LogoRefused extends Error {
  constructor(readonly refused: Omit<RefusedLogo, 'id'>) {
    super(
      refused.reason === 'size'
        ? `the company logo has ${refused.bytes} bytes, more than ${LOGO_MAX_BYTES}`
        : 'the company logo is neither a PNG nor a JPEG image',
    );
    this.name = 'LogoRefused';
  }
}

/** The image type of the bytes, read from their signature, or null for anything but PNG and JPEG. */
function imageTypeOf(bytes: Uint8Array): 'image/png' | 'image/jpeg' | null {
  const png = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  if (png.every((b, i) => bytes[i] === b)) return 'image/png';
  if (bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff) return 'image/jpeg';
  return null;
}

/** The logo as a data URL of its own detected type; fails for other types and oversized images. */
async function logoDataUrl(blob: Blob): Promise<string> {
  if (blob.size > LOGO_MAX_BYTES) throw new LogoRefused({ reason: 'size', bytes: blob.size });
  const bytes = new Uint8Array(await blob.arrayBuffer());
  const type = imageTypeOf(bytes);
  if (!type) throw new LogoRefused({ reason: 'type', bytes: blob.size });
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return `data:${type};base64,${btoa(binary)}`;
}

/** A failure that already says what went wrong: the server's answer, a changed token, the register's own sentence. */
function ownFailure(failure: unknown): boolean {
  return isHttpFailure(failure) || failure instanceof ActivationChanged || failure instanceof SyncError;
}

export interface ReferencePullDeps {
  api: Pick<DeviceApiService, 'me' | 'pull' | 'getPorkarbord' | 'getCompanyLogo'>;
  store: PosStore;
  session: Pick<DeviceSessionService, 'isActivated' | 'deviceToken' | 'dastgah' | 'applyMe'>;
  state: SyncState;
  platform: Pick<SyncPlatform, 'now'>;
}

/**
 * The pull half of the sync engine: the device's own record first, then the twelve kinds of
 * reference data, each from its last mark on, page by page. Every step after a server answer
 * first checks that the device token is still the one the run started with, and every write is
 * guarded by that token inside its own transaction, so a wipe or re-activation in the middle of
 * a run leaves nothing of the old enrolment behind.
 */
export class ReferencePull {
  private running: Promise<void> | null = null;
  private next: { run: Promise<void>; listeners: ((progress: PullProgress) => void)[] } | null = null;
  /** Raised by every full re-pull: marks of entities pulled before it must not be stored after it. */
  private marksEpoch = 0;

  constructor(private readonly deps: ReferencePullDeps) {}

  /** Whether a run is under way. */
  get busy(): boolean {
    return this.running !== null;
  }

  /**
   * One pull run. Never fails: the outcome is in `online`, `lastError` and `lastSyncAt`. Asked
   * while a run is under way, it answers one more run after that one, shared by every caller
   * that asks meanwhile, so each caller gets data at least as fresh as its call.
   */
  pullAll(onProgress?: (progress: PullProgress) => void): Promise<void> {
    if (!this.running) return this.begin(onProgress ? [onProgress] : []);
    if (!this.next) {
      const listeners: ((progress: PullProgress) => void)[] = [];
      const run = this.running.then(() => {
        this.next = null;
        return this.begin(listeners);
      });
      this.next = { run, listeners };
    }
    if (onProgress) this.next.listeners.push(onProgress);
    return this.next.run;
  }

  /**
   * Forgets every pull mark and pulls every entity from the beginning. A run under way stores no
   * mark of the entity it is in and stops before the next, so it cannot undo the reset.
   */
  async forceFullPull(onProgress?: (progress: PullProgress) => void): Promise<void> {
    this.marksEpoch++;
    await this.deps.store.setMeta({ lastPull: {} });
    await this.pullAll(onProgress);
  }

  private begin(listeners: readonly ((progress: PullProgress) => void)[]): Promise<void> {
    const run = this.run((progress) => listeners.forEach((listener) => listener(progress)));
    this.running = run.finally(() => {
      if (this.running === tracked) this.running = null;
    });
    const tracked = this.running;
    return tracked;
  }

  private async run(onProgress: (progress: PullProgress) => void): Promise<void> {
    const { session, state } = this.deps;
    if (!session.isActivated()) return;
    const token = session.deviceToken()!;
    const epoch = this.marksEpoch;
    const mark = state.runMark();
    try {
      await this.refreshDevice(token);
      for (const [index, entity] of PULL_ENTITIES.entries()) {
        if (this.marksEpoch !== epoch) return;
        onProgress({ entity, index, total: PULL_ENTITIES.length });
        await this.pullEntity(entity, token).catch((failure: unknown) => {
          throw ownFailure(failure) ? failure : new SyncError(storeFailedMessage(entity), { cause: failure });
        });
      }
      this.ensureToken(token);
      await state.recordSynced(token, mark);
      state.lastError.set(null);
      state.dataVersion.update((v) => v + 1);
    } catch (failure) {
      if (failure instanceof ActivationChanged) return;
      state.handleSyncError(failure, PULL_LABEL);
    }
  }

  /**
   * Pulls one entity from its mark under the token: a full pull when there is no mark (and, for
   * party balances, when the last full pull is six hours old), which for the pruned entities
   * also deletes what the server no longer lists. Fails with `ActivationChanged` or the HTTP
   * failure; pages written before a failure stay, the mark moves only at the end.
   */
  async pullEntity(entity: PullEntity, token: string): Promise<void> {
    const { api, store, platform } = this.deps;
    const guard: WriteGuard = { deviceToken: token };
    const rule = ENTITY_RULES[entity];
    const meta = await store.getMeta();
    let since = meta.lastPull?.[entity]?.since ?? null;
    const startedAt = platform.now();
    if (entity === 'customerMande') {
      const fullAt = Date.parse(meta.customerMandeFullPullAt ?? '');
      if (!Number.isFinite(fullAt) || startedAt - fullAt >= CUSTOMER_MANDE_FULL_PULL_MS) since = null;
    }
    const full = since === null;
    const keys: string[] | null = full && rule.prune ? [] : null;

    let lastServerTime: string | undefined;
    let skipped = 0;
    const unreadable: UnreadableUpdate = { full, found: {}, cleared: [] };
    const epoch = this.marksEpoch;
    const seen = new Set<string>();
    const askedNow = () => new Date(platform.now()).toISOString();
    let asked = askedNow();
    let answer: Promise<PullAnswer> = api.pull(entity, since, null);
    for (let pages = 1; ; pages++) {
      const page = await answer;
      const pageAskedAt = asked;
      this.ensureToken(token);
      const refused = errorBodyFailure(page, 'items');
      if (refused) throw refused;
      const cursor = page.nextCursor || null;
      // A cursor handed out twice leads round a circle; pages past the cap never end either.
      if (cursor !== null && (seen.has(cursor) || pages >= PULL_PAGE_CAP)) throw new SyncError(pullStoppedMessage(entity));
      if (cursor) {
        seen.add(cursor);
        // The next page travels while this one is written.
        asked = askedNow();
        answer = api.pull(entity, since, cursor);
        answer.catch(() => undefined);
      }
      const { keyed: items, skipped: unkeyed } = keyedItems(rule, Array.isArray(page.items) ? page.items : []);
      skipped += unkeyed;
      if (!(await rule.write(store, items, guard, pageAskedAt))) throw new ActivationChanged();
      sortReadable(rule, items, unreadable);
      if (keys && rule.prune) {
        for (const item of items) if (!isTombstone(item)) keys.push(String(item[rule.prune.key]));
      }
      lastServerTime = page.serverTime;
      if (!cursor) break;
    }

    // A full re-pull asked meanwhile has forgotten the marks: this entity's must stay forgotten.
    if (this.marksEpoch !== epoch) return;
    this.ensureToken(token);
    if (keys && rule.prune && !(await store.pruneReference(rule.prune.store, keys, guard))) {
      throw new ActivationChanged();
    }
    const extra: Partial<DeviceMeta> =
      full && entity === 'customerMande' ? { customerMandeFullPullAt: new Date(startedAt).toISOString() } : {};
    const mark = { since: lastServerTime ?? since, cursor: null };
    if (!(await store.setPullMark(entity, mark, extra, guard, rule.reads ? unreadable : undefined))) throw new ActivationChanged();
    if (skipped > 0) console.warn(`[sync] ${skipped} ${entity} records without their key were skipped`);
    const unread = Object.keys(unreadable.found).length;
    if (unread > 0) console.warn(`[sync] ${unread} ${entity} records the register cannot read were left out of its lists`);
    this.deps.state.noteSkipped(entity, skipped, full);
    if (rule.reads) this.deps.state.noteUnreadable(entity, unreadable);
  }

  /** The me step: the device's record, its default party, its favourites and the company logo. */
  private async refreshDevice(token: string): Promise<void> {
    const { api, store, session } = this.deps;
    const guard: WriteGuard = { deviceToken: token };
    const me = await api.me();
    this.ensureToken(token);
    const refused = errorBodyFailure(me, 'dastgah');
    if (refused) throw refused;
    const held = text(session.dastgah()?.id);
    const answered = text(me.dastgah?.id);
    if (held !== null && answered !== null && held !== answered) throw new SyncError(WRONG_DEVICE_MESSAGE);
    if (!(await session.applyMe(me, guard))) throw new ActivationChanged();
    if (me.customer) {
      const clientUuid = text(me.customer.clientUuid) ?? text(me.customer.id) ?? uuid7();
      if (!(await store.saveLocalCustomer({ ...me.customer, clientUuid }, guard))) throw new ActivationChanged();
    }
    const meta = await store.getMeta();
    await this.refreshFavourites(me, meta, token).catch((e) => console.error('[sync] porkarbord refresh failed', e));
    await this.refreshLogo(me, meta, token).catch((e) => console.error('[sync] company logo refresh failed', e));
  }

  private async refreshFavourites(me: MeAnswer, meta: DeviceMeta, token: string): Promise<void> {
    const stamp = me.porkarbordUpdatedAt ?? null;
    if (stamp === (meta.porkarbordUpdatedAt ?? null)) return;
    const answer = await this.deps.api.getPorkarbord();
    if (this.deps.session.deviceToken() !== token) return;
    await this.deps.store.setPorkarbordGroups(answer.groups ?? [], answer.updatedAt ?? null, { deviceToken: token });
  }

  /**
   * The logo the me answer names: fetched when its id is new, dropped when there is none. A
   * logo refused for its size or type is remembered by its id and not fetched again (every
   * round would download it in full for nothing); the sync page says why it is missing.
   */
  private async refreshLogo(me: MeAnswer, meta: DeviceMeta, token: string): Promise<void> {
    const { api, store, session, state } = this.deps;
    const guard: WriteGuard = { deviceToken: token };
    const logoId = text(me.company?.logoId);
    const refused = meta.refusedLogo ?? null;
    const stored = await store.getCompanyLogo();
    if (logoId === null || (stored && String(stored.id) === logoId)) {
      if (logoId === null && stored) await store.setCompanyLogo(null, guard);
      if (refused) await store.setMeta({ refusedLogo: null }, guard);
      state.logoNotice.set(null);
      return;
    }
    if (refused && String(refused.id) === logoId) {
      state.logoNotice.set(refusedLogoNotice(refused, LOGO_MAX_BYTES));
      return;
    }
    let dataUrl: string;
    try {
      dataUrl = await logoDataUrl(await api.getCompanyLogo());
    } catch (failure) {
      if (failure instanceof LogoRefused && session.deviceToken() === token) {
        const remembered: RefusedLogo = { id: logoId, ...failure.refused };
        if (await store.setMeta({ refusedLogo: remembered }, guard)) state.logoNotice.set(refusedLogoNotice(remembered, LOGO_MAX_BYTES));
      }
      throw failure;
    }
    if (session.deviceToken() !== token) return;
    if (!(await store.setCompanyLogo({ id: logoId, dataUrl }, guard))) return;
    if (refused) await store.setMeta({ refusedLogo: null }, guard);
    state.logoNotice.set(null);
  }

  private ensureToken(token: string): void {
    if (this.deps.session.deviceToken() !== token) throw new ActivationChanged();
  }
}
