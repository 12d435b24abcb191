import { ChangeDetectionStrategy, Component, computed, inject, input, output, signal } from '@angular/core';

import { listPriceText, UNREADABLE_PRICE } from '../../text';
import type { Kala } from '../../store';
import { PictureComponent } from '../pictures';
import { PorkarbordService } from './porkarbord.service';
import { activeCategory, groupProducts, quickCategories } from './strip-rules';

export const QUICK_ACCESS_READ_FAILED = 'خواندن کالاهای پرکاربرد ناموفق بود. دوباره تلاش کنید.';

/** The sale page's strip of favourite products, one group at a time. */
@Component({
  selector: 'app-favourites-strip',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [PictureComponent],
  templateUrl: './favourites-strip.html',
  styles: [':host { display: contents; } @media (max-width: 1100px) { .quick-free { display: none; } }'],
})
export class FavouritesStripComponent {
  private readonly porkarbord = inject(PorkarbordService);

  readonly kalaList = input<readonly Kala[]>([]);
  readonly loading = input(false);
  readonly pick = output<Kala>();
  /** Whether the page has a favourites editor to open; without one the button is not shown. */
  readonly canManage = input(false);
  /** The cashier asked for the favourites editor. */
  readonly manage = output<void>();

  readonly selectedCategory = signal<string | null>(null);
  readonly quickAccessError = signal('');
  readonly categories = computed(() => quickCategories(this.porkarbord.groups()));
  readonly activeQuickGroup = computed(() => activeCategory(this.categories(), this.selectedCategory()));
  private readonly kalaById = computed(() => new Map(this.kalaList().map((k) => [String(k.id), k])));
  readonly quickProducts = computed(() => groupProducts(this.activeQuickGroup()?.group ?? null, this.kalaById()));

  constructor() {
    void this.loadQuickAccess();
  }

  selectCategory(key: string): void {
    this.selectedCategory.set(key);
  }

  /** Reads the groups again from the device record (after the editor closes, for one). */
  async loadQuickAccess(): Promise<void> {
    this.quickAccessError.set('');
    try {
      await this.porkarbord.load();
    } catch {
      this.quickAccessError.set(QUICK_ACCESS_READ_FAILED);
    }
  }

  protected price(kala: Kala): string {
    const price = listPriceText(kala.sellPrice ?? 0);
    return price === UNREADABLE_PRICE ? price : price + ' ریال';
  }
}
