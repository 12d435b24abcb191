import { ChangeDetectionStrategy, Component, computed, inject, input, output, signal } from '@angular/core';

import { ModalFocusDirective } from '../../ui/modal-focus';
import { toFa } from '../../sale-core';
import { listPriceText } from '../../text';
import type { Kala, ServerId } from '../../store';
import type { BestSeller } from '../../sync';
import { FavouritesDraft } from './manage-draft';
import { PorkarbordService } from './porkarbord.service';

export const FAVOURITES_SAVE_OFFLINE = 'برای ذخیره باید آنلاین باشید.';
export const FAVOURITES_SAVE_FAILED = 'ذخیره ناموفق بود؛ دوباره تلاش کنید.';
export const BEST_SELLERS_FAILED = 'گرفتن پرفروشها ناموفق بود.';

/**
 * The device's favourites groups, edited on a draft and saved to the server in one go. Editing
 * needs the server; offline the draft can only be browsed.
 */
@Component({
  selector: 'app-porkarbord-manage-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ModalFocusDirective],
  templateUrl: './manage-dialog.html',
  styles: [
    `.porkarbord-dialog { max-width: 760px; max-height: 90vh; overflow: auto; }
     .porkarbord-panes { display: grid; grid-template-columns: minmax(180px, 1fr) 2fr; gap: 12px; }
     .group-row, .group-item { display: flex; align-items: center; gap: 4px; }
     .group-row.selected .group-pick { font-weight: bold; }
     .group-pick, .item-name { flex: 1; text-align: start; }
     .search-results, .best-list { display: flex; flex-wrap: wrap; gap: 4px; }
     .group-items { padding: 0; list-style: none; }`,
  ],
})
export class PorkarbordManageDialogComponent {
  protected readonly porkarbord = inject(PorkarbordService);

  readonly kalaList = input<readonly Kala[]>([]);
  readonly close = output<void>();

  readonly draft = new FavouritesDraft(this.porkarbord.groups());
  readonly query = signal('');
  readonly bestSellers = signal<readonly BestSeller[] | null>(null);
  readonly bestBusy = signal(false);
  readonly saving = signal(false);
  readonly error = signal('');

  protected readonly locked = computed(() => !this.porkarbord.online() || this.saving());
  protected readonly results = computed(() => this.draft.search(this.query(), this.kalaList()));
  private readonly kalaById = computed(() => new Map(this.kalaList().map((k) => [String(k.id), k])));
  protected readonly fa = toFa;

  protected readonly onCancel = () => this.close.emit();

  protected nameOf(id: ServerId): string {
    return this.kalaById().get(String(id))?.name ?? String(id);
  }

  protected priceOf(id: ServerId): string {
    return listPriceText(this.kalaById().get(String(id))?.sellPrice ?? 0);
  }

  protected soldOf(best: BestSeller): string {
    return toFa(Number(best.teadad));
  }

  protected onQuery(event: Event): void {
    this.query.set((event.target as HTMLInputElement).value);
  }

  protected onName(event: Event): void {
    this.draft.rename((event.target as HTMLInputElement).value);
  }

  protected pickResult(kala: Kala): void {
    this.draft.addItem(kala.id);
    this.query.set('');
  }

  /** Shows the device's best sellers, or hides them when they are shown. */
  async toggleBestSellers(): Promise<void> {
    if (this.bestSellers()) {
      this.bestSellers.set(null);
      return;
    }
    if (this.bestBusy()) return;
    this.bestBusy.set(true);
    try {
      this.bestSellers.set(await this.porkarbord.porForosh(30, 20));
    } catch {
      this.error.set(BEST_SELLERS_FAILED);
    } finally {
      this.bestBusy.set(false);
    }
  }

  async save(): Promise<void> {
    if (this.saving()) return;
    if (!this.porkarbord.online()) {
      this.error.set(FAVOURITES_SAVE_OFFLINE);
      return;
    }
    this.error.set('');
    this.saving.set(true);
    try {
      await this.porkarbord.saveAll(this.draft.toSave());
      this.close.emit();
    } catch {
      this.error.set(FAVOURITES_SAVE_FAILED);
    } finally {
      this.saving.set(false);
    }
  }
}
