import { ChangeDetectionStrategy, Component, effect, inject, signal, untracked } from '@angular/core';
import { RouterLink } from '@angular/router';

import { ConfirmDialogComponent } from '../../ui/confirm-dialog';
import { formatRial } from '../../text';
import { uuid7, type CardTxn, type Money, type ServerId } from '../../store';
import { DeviceSessionService } from '../../sync';
import { cardProviders, cardStatusLabel, providerKinds, type CardConnectionKind } from './card-providers';
import { CARD_READER_HOST } from './card-reader-host';
import {
  NOT_SAVED_NOTE,
  REMOVED_NOTE,
  SAVED_NOTE,
  TEST_SENT,
  cardTime,
  checkDraft,
  draftOf,
  isUsedTest,
  realTestQuestion,
  testAmountOf,
  testNote,
  uncertainTestNote,
  unusedPaidHint,
  withProvider,
  type CardReaderDraft,
  type CardReaderForm,
} from './card-reader-settings-model';
import { CardOrderRefs } from './card-order-refs.service';
import { CardReaderService } from './card-reader.service';
import { SIMULATOR_PROVIDER, errorText } from './card-reply';

const DISMISS_QUESTION =
  'این مبلغ را به مشتری برگردانده یا دستی تسویه کردهاید؟ پس از بستن، دیگر برای فاکتور استفاده نمیشود.';
const CLOSE_REFUSAL_QUESTION = 'این فاکتور را بررسی و مبلغ را با مشتری تسویه کردهاید؟ پس از بستن، این خط دیگر نشان داده نمیشود.';

interface Confirmation {
  message: string;
  answer: (yes: boolean) => void;
}

/**
 * The device settings' section that connects card terminals, tries them with a test charge and
 * settles doubtful and unused card charges.
 */
@Component({
  selector: 'app-card-reader-settings',
  imports: [RouterLink, ConfirmDialogComponent],
  changeDetection: ChangeDetectionStrategy.OnPush,
  templateUrl: './card-reader-settings.html',
  styleUrl: './card-reader-settings.css',
})
export class CardReaderSettingsComponent {
  protected readonly cards = inject(CardReaderService);
  private readonly refs = inject(CardOrderRefs);
  private readonly host = inject(CARD_READER_HOST);
  private readonly session = inject(DeviceSessionService);

  protected readonly providers = cardProviders;
  protected readonly forms = signal<CardReaderForm[]>([]);
  protected readonly testAmounts = signal<Partial<Record<ServerId, string>>>({});
  protected readonly refInputs = signal<Partial<Record<string, string>>>({});
  protected readonly recent = signal<CardTxn[]>([]);
  protected readonly unusedPaid = signal<CardTxn[]>([]);
  /** The advice under each paid charge no sale took, by its clientUuid: the cart that holds it, or a refund. */
  protected readonly unusedHints = signal<Partial<Record<string, string>>>({});
  protected readonly refusedAfterUse = signal<CardTxn[]>([]);
  protected readonly helperMissing = signal(false);
  protected readonly opened = signal(false);
  protected readonly confirmation = signal<Confirmation | null>(null);

  protected readonly serialPortExample = this.host.serialPortExample;
  protected readonly fmt = formatRial;
  protected readonly when = cardTime;
  protected readonly statusLabel = cardStatusLabel;

  constructor() {
    void this.open().catch((e) => console.error('[card] opening the card-reader settings failed', e));
    // An answer stored outside this section's own calls (a sale the app followed after it started
    // again, an approval after a verdict) changes the review list.
    effect(() => {
      if (this.cards.changes() === 0) return;
      untracked(() => {
        if (this.opened()) void this.reload().catch((e) => console.error('[card] reading the card log failed', e));
      });
    });
  }

  private async open(): Promise<void> {
    void this.host.probe().then(
      (answered) => this.helperMissing.set(!answered),
      () => this.helperMissing.set(true),
    );
    await this.cards.load();
    const configs = this.cards.configs();
    const devices = this.session.posDevices();
    this.forms.set(
      devices.map((d) => ({ id: d.id, name: d.name, config: draftOf(configs[d.id]), saved: true, note: null, testing: false })),
    );
    this.testAmounts.set(Object.fromEntries(devices.map((d) => [d.id, '10000'])));
    this.opened.set(true);
    await this.reload();
  }

  /**
   * Reads the log again. An answer the page could not write down yet is written first, so the
   * list shows what the terminal did; the review list shows every charge leaving the device waits
   * for, at once, whatever the clock says.
   */
  async reload(): Promise<void> {
    await this.cards.writeUnwritten().catch((e) => console.error('[card] writing a terminal answer again failed', e));
    await this.cards.settleUsedBySales();
    const [recent, due] = await Promise.all([this.cards.recent(30), this.cards.toSettle(), this.cards.refreshOpen()]);
    const names = await this.refs.cartNamesOf(due.paidUnused).catch(() => due.paidUnused.map(() => null));
    this.recent.set(recent.filter((t) => !isUsedTest(t)));
    this.unusedHints.set(Object.fromEntries(due.paidUnused.map((t, i) => [t.clientUuid, unusedPaidHint(names[i])])));
    this.unusedPaid.set(due.paidUnused);
    this.refusedAfterUse.set(due.refusedAfterUse);
  }

  kinds(form: CardReaderForm): readonly CardConnectionKind[] {
    return providerKinds(form.config.provider);
  }

  deviceName(posDeviceId: ServerId): string {
    return this.session.posDevices().find((d) => d.id === posDeviceId)?.name ?? 'کارتخوان';
  }

  private patchForm(id: ServerId, patch: Partial<CardReaderForm>): CardReaderForm {
    let next!: CardReaderForm;
    this.forms.update((forms) => forms.map((f) => (f.id === id ? (next = { ...f, ...patch }) : f)));
    return next;
  }

  private current(id: ServerId): CardReaderForm {
    return this.forms().find((f) => f.id === id)!;
  }

  protected edit(form: CardReaderForm, field: keyof CardReaderDraft, event: Event): void {
    const value = (event.target as HTMLInputElement | HTMLSelectElement).value;
    const config = { ...this.current(form.id).config, [field]: value };
    this.patchForm(form.id, { config, saved: false });
  }

  protected chooseProvider(form: CardReaderForm, event: Event): void {
    const provider = Number((event.target as HTMLSelectElement).value);
    this.patchForm(form.id, { config: { ...this.current(form.id).config, provider } });
    this.onProvider(this.current(form.id));
  }

  onProvider(form: CardReaderForm): void {
    this.patchForm(form.id, { config: withProvider(form.config, form.config.provider), saved: false, note: null });
  }

  async save(form: CardReaderForm): Promise<void> {
    const checked = checkDraft(this.current(form.id).config, this.serialPortExample);
    if ('note' in checked) {
      this.patchForm(form.id, { note: checked.note });
      return;
    }
    try {
      await this.cards.saveConfig(form.id, checked.config);
    } catch (e) {
      // The typed settings stay in the form, unsaved, so the operator can save them again.
      console.error('[card] saving the card-reader settings failed', e);
      this.patchForm(form.id, { note: NOT_SAVED_NOTE });
      return;
    }
    this.patchForm(form.id, { saved: true, note: checked.config ? SAVED_NOTE : REMOVED_NOTE });
  }

  protected typeTestAmount(form: CardReaderForm, event: Event): void {
    const value = (event.target as HTMLInputElement).value;
    this.testAmounts.update((amounts) => ({ ...amounts, [form.id]: value }));
  }

  async test(form: CardReaderForm): Promise<void> {
    const current = this.current(form.id);
    if (current.testing) return;
    const typed = testAmountOf(this.testAmounts()[form.id] ?? '');
    if (!typed.ok) {
      this.patchForm(form.id, { note: typed.note });
      return;
    }
    const amount = typed.amount;
    if (current.config.provider !== SIMULATOR_PROVIDER && !(await this.ask(realTestQuestion(amount)))) return;
    this.patchForm(form.id, { testing: true, note: TEST_SENT });
    try {
      const result = await this.cards.charge(form.id, amount, `test:${uuid7()}`);
      if (result.kind === 'paid') await this.cards.markUsed([result.txn.clientUuid], 'test');
      this.patchForm(form.id, { note: testNote(result) });
    } catch (e) {
      this.patchForm(form.id, { note: uncertainTestNote(errorText(e)) });
    } finally {
      this.patchForm(form.id, { testing: false });
      await this.reload();
    }
  }

  protected typeRef(txn: CardTxn, event: Event): void {
    const value = (event.target as HTMLInputElement).value;
    this.refInputs.update((refs) => ({ ...refs, [txn.clientUuid]: value }));
  }

  async resolve(txn: CardTxn, paid: boolean): Promise<void> {
    await this.cards.resolve(txn, paid, this.refInputs()[txn.clientUuid]);
    await this.reload();
  }

  async dismiss(txn: CardTxn): Promise<void> {
    if (!(await this.ask(DISMISS_QUESTION))) return;
    await this.cards.markUsed([txn.clientUuid], 'dismissed');
    await this.reload();
  }

  async closeRefusal(txn: CardTxn): Promise<void> {
    if (!(await this.ask(CLOSE_REFUSAL_QUESTION))) return;
    await this.cards.closeRefusal(txn);
    await this.reload();
  }

  private ask(message: string): Promise<boolean> {
    return new Promise((resolve) =>
      this.confirmation.set({
        message,
        answer: (yes) => {
          this.confirmation.set(null);
          resolve(yes);
        },
      }),
    );
  }

  protected hasProvider(form: CardReaderForm): boolean {
    return form.config.provider !== 0;
  }

  protected txnLine(txn: CardTxn): string {
    return `${this.fmt(txn.amount)} ریال، ${this.deviceName(txn.posDeviceId)}، ${this.when(txn.createdAt)}`;
  }

  protected openLine(txn: CardTxn): string {
    const line = `${this.txnLine(txn)} — ${this.statusLabel(txn.status)}`;
    return txn.message ? `${line}: ${txn.message}` : line;
  }

  protected money(amount: Money): string {
    return `${this.fmt(amount)} ریال`;
  }
}
