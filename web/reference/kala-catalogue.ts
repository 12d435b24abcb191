import { computed, signal } from '@angular/core';

import type { ScanResult } from '../sale/camera';
import { KALA_ACCESSORS, buildProductIndex, searchProducts } from '../sale/search';
import { normalizeDigits } from '../text';
import type { Kala, KalaGroup, PosStore } from '../store';

export const SCAN_NOT_FOUND = 'کالایی با این بارکد یا کد پیدا نشد.';

/** What the catalogue reads of the store. */
export type CatalogueReads = Pick<PosStore, 'allKala' | 'allKalaGroup' | 'getMeta' | 'findKalaByBarcode' | 'findKalaByCode'>;

/**
 * The catalogue as the page shows it. The index follows only the products and the group choice, so
 * a key press runs the search on the index it already has.
 */
export class KalaCatalogue {
  readonly kala = signal<readonly Kala[]>([]);
  readonly groups = signal<readonly KalaGroup[]>([]);
  readonly lastPullSince = signal<string | null>(null);
  readonly query = signal('');
  readonly groupId = signal<string | null>(null);

  /** How many times the index was built; a key press must not add to it. */
  indexBuilds = 0;

  readonly index = computed(() => {
    const groupId = this.groupId();
    const all = this.kala();
    const items = groupId === null ? all : all.filter((k) => k.groupId !== null && String(k.groupId) === groupId);
    this.indexBuilds++;
    return buildProductIndex(items, KALA_ACCESSORS);
  });

  readonly shown = computed(() => searchProducts(this.index(), this.query(), Infinity));

  constructor(private readonly store: CatalogueReads) {}

  async load(): Promise<void> {
    const [kala, groups, meta] = await Promise.all([this.store.allKala(), this.store.allKalaGroup(), this.store.getMeta()]);
    this.kala.set(kala);
    this.groups.set(groups);
    this.lastPullSince.set(meta.lastPull?.['kala']?.since ?? null);
  }

  /** Chooses a group by its id; the empty text means every group. */
  chooseGroup(id: string): void {
    this.groupId.set(id === '' ? null : id);
  }

  /** A scanned code found as a barcode or a product code lists that product in every group. */
  async scanToSearch(scanned: string): Promise<ScanResult> {
    const code = normalizeDigits(scanned.trim());
    const hit = (await this.store.findKalaByBarcode(code)) ?? (await this.store.findKalaByCode(code));
    if (!hit) return { ok: false, message: SCAN_NOT_FOUND };
    this.groupId.set(null);
    this.query.set(code);
    return { ok: true, message: hit.name };
  }
}

/** The stock part of a row's line, or null when the product's stock is not kept. */
export function stockOf(kala: Kala): { text: string; out: boolean } | null {
  if (!kala.controlMojodi) return null;
  const mojodi = kala.mojodi ?? 0;
  return { text: String(mojodi), out: Number(mojodi) <= 0 };
}
