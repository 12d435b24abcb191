import { computed, signal } from '@angular/core';

import { exitSlipFromGhabz, type ExitSlipView } from '../print';
import { ghabzUsedScaled, type Company, type Dastgah, type Ghabz, type HavaleBaz, type HavaleLine, type Karbar, type OutboxRow } from '../store';
import { listedDrafts, quantityFieldText, remainingOf, takeLines } from './ghabz-form';

export const NO_DEVICE_CODE = 'کد دستگاه تنظیم نشده است';
export const SAVE_FAILED = 'ثبت قبض انجام نشد.';
export const ROW_NOT_FOUND = 'ردیف صف ارسال این قبض پیدا نشد.';
export const PRINT_FAILED = 'چاپ قبض ناموفق بود؛ قبض ثبتشده محفوظ است.';
export const REMOVE_FAILED = 'حذف قبض از صف ارسال انجام نشد؛ دوباره تلاش کنید.';

/** What the page uses of the store, the sync engine, the sessions and the printer. */
export interface GhabzPageDeps {
  allHavaleBaz(): Promise<HavaleBaz[]>;
  /** Newest `id` first. */
  allGhabz(): Promise<Ghabz[]>;
  dastgah(): Dastgah | null;
  company(): Company | null;
  operator(): Karbar | null;
  /** Checks, numbers and stores the slip with its outbox row in one transaction. */
  createGhabz(slip: Ghabz, deviceCode: string): Promise<Ghabz>;
  findOutboxRow(clientUuid: string): Promise<OutboxRow | undefined>;
  /** Asks a manager, then takes the row out of the queue and marks its slip "dropped". */
  deleteOutboxItem(id: number): Promise<{ ok: boolean; message: string | null }>;
  audit(action: string, entity: string, clientUuid: string): Promise<unknown>;
  printExitSlip(view: ExitSlipView): Promise<void>;
  uuid(): string;
  now(): Date;
}

const messageOf = (error: unknown): string => (error instanceof Error ? error.message : typeof error === 'string' ? error : '');

/**
 * The exit-slip page: the open drafts, the form of one chosen draft and every slip of the device.
 * The remaining quantities shown are a preview; the store checks them again when it saves.
 */
export class GhabzPageModel {
  readonly drafts = signal<HavaleBaz[]>([]);
  readonly slips = signal<Ghabz[]>([]);
  readonly search = signal('');
  readonly chosen = signal<HavaleBaz | null>(null);
  /** Typed quantity text by draft line id. */
  readonly typed = signal<Readonly<Record<string, string>>>({});
  readonly receiver = signal('');
  readonly note = signal('');
  readonly error = signal('');
  readonly busy = signal(false);

  /** The quantity of each draft line that local slips hold beyond the server's figure. */
  private readonly held = computed(() => ghabzUsedScaled(this.slips(), this.drafts()));
  readonly listed = computed(() => listedDrafts(this.drafts(), this.held(), this.search()));

  constructor(private readonly deps: GhabzPageDeps) {}

  async load(): Promise<void> {
    const [drafts, slips] = await Promise.all([this.deps.allHavaleBaz(), this.deps.allGhabz()]);
    this.drafts.set(drafts);
    this.slips.set(slips);
  }

  remaining(line: HavaleLine): bigint {
    return remainingOf(line, this.held());
  }

  open(draft: HavaleBaz): void {
    this.typed.set({});
    this.receiver.set('');
    this.note.set('');
    this.error.set('');
    this.chosen.set(draft);
  }

  close(): void {
    this.chosen.set(null);
    this.error.set('');
  }

  /** Keeps the cleaned text of a quantity field and answers it, for the field to show at once. */
  setQuantity(line: HavaleLine, text: string): string {
    const kept = quantityFieldText(text);
    this.typed.update((typed) => ({ ...typed, [String(line.anbarHavaleKalaId)]: kept }));
    return kept;
  }

  async save(): Promise<void> {
    const draft = this.chosen();
    if (!draft || this.busy()) return;
    this.error.set('');
    const taken = takeLines(draft, this.typed(), this.held());
    if ('error' in taken) {
      this.error.set(taken.error);
      return;
    }
    const code = (this.deps.dastgah()?.code ?? '').trim();
    if (code === '') {
      this.error.set(NO_DEVICE_CODE);
      return;
    }
    this.busy.set(true);
    try {
      const now = this.deps.now().toISOString();
      const slip: Ghabz = {
        clientUuid: this.deps.uuid(),
        karbarId: this.deps.operator()?.id ?? null,
        anbarHavaleId: draft.id,
        tarikhKhorj: now,
        tahvilGirandeName: this.receiver().trim(),
        tozihat: this.note().trim(),
        kalaList: taken.lines,
        syncStatus: 'pending',
        serverMessage: null,
        serverId: null,
        createdAt: now,
      };
      try {
        await this.deps.createGhabz(slip, code);
      } catch (e) {
        console.error('[documents] saving the exit slip failed', e);
        this.error.set(messageOf(e) || SAVE_FAILED);
        await this.reloadKeepingDraft(draft);
        return;
      }
      this.deps.audit('ghabz_sabt', 'ghabz', slip.clientUuid).catch((e) => console.error('[documents] writing the audit event failed', e));
      this.chosen.set(null);
      await this.load().catch((e) => console.error('[documents] reading the drafts and slips failed', e));
    } finally {
      this.busy.set(false);
    }
  }

  /** After a refused save the draft is read again, so its remaining quantities are current; what was typed stays. */
  private async reloadKeepingDraft(draft: HavaleBaz): Promise<void> {
    try {
      await this.load();
    } catch (e) {
      console.error('[documents] reading the drafts and slips failed', e);
      return;
    }
    this.chosen.set(this.drafts().find((d) => String(d.id) === String(draft.id)) ?? null);
  }

  /** Takes a refused slip out of the send queue with a manager's approval. */
  async remove(slip: Ghabz): Promise<void> {
    try {
      const row = await this.deps.findOutboxRow(slip.clientUuid);
      if (!row || row.id === undefined) {
        this.error.set(ROW_NOT_FOUND);
        return;
      }
      this.error.set('');
      const answer = await this.deps.deleteOutboxItem(row.id);
      if (!answer.ok && answer.message) this.error.set(answer.message);
    } catch (e) {
      console.error('[documents] taking the slip out of the queue failed', e);
      this.error.set(REMOVE_FAILED);
    }
    await this.load().catch((e) => console.error('[documents] reading the drafts and slips failed', e));
  }

  async print(slip: Ghabz): Promise<void> {
    this.error.set('');
    const draft = this.drafts().find((d) => String(d.id) === String(slip.anbarHavaleId)) ?? null;
    const dastgah = this.deps.dastgah();
    try {
      await this.deps.printExitSlip(
        exitSlipFromGhabz(slip, draft, {
          companyName: this.deps.company()?.name ?? '',
          dastgahName: dastgah?.name ?? '',
          anbarName: dastgah?.anbarName ?? '',
          karbarName: this.deps.operator()?.name ?? '',
          customerLabel: '',
          kalaNameOf: (kalaId) => ({ name: String(kalaId), vahedName: '' }),
        }),
      );
    } catch (e) {
      console.error('[documents] printing the exit slip failed', e);
      this.error.set(PRINT_FAILED);
    }
  }
}
