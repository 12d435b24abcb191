import { computed, signal } from '@angular/core';

import type { Sale } from '../store';
import { filterSales, indexSales, movaghatCount, type IndexedSale } from './sales-filter';

export interface SalesListDeps {
  /** The newest `limit` sales, in the order of `allSales`. */
  recentSales(limit: number): Promise<Sale[]>;
  allSales(): Promise<Sale[]>;
  now(): Date;
  navigate(path: string, queryParams?: Record<string, string | number>): Promise<unknown>;
}

/** More rows than the tallest window shows with the list's buffer. */
export const FIRST_ROWS = 40;

/**
 * The invoices of this device, read once when the page opens, newest first, with the list's
 * filters. The newest are read first and shown while the rest are read, which at a busy shop's
 * tens of thousands of sales takes a good second; the counts and the filters stand once all are.
 */
export class SalesListModel {
  private readonly indexed = signal<IndexedSale[]>([]);

  /** Some rows can be shown. */
  readonly loaded = signal(false);
  /** Every sale has been read. */
  readonly complete = signal(false);
  readonly query = signal('');
  readonly todayOnly = signal(false);
  readonly movaghatOnly = signal(false);

  readonly sales = computed(() => this.indexed().map((entry) => entry.sale));
  readonly movaghatCount = computed(() => movaghatCount(this.sales()));
  readonly filtered = computed(() =>
    filterSales(this.indexed(), { query: this.query(), todayOnly: this.todayOnly(), movaghatOnly: this.movaghatOnly() }, this.deps.now()),
  );

  constructor(private readonly deps: SalesListDeps) {}

  async load(): Promise<void> {
    const first = await this.deps.recentSales(FIRST_ROWS);
    this.indexed.set(indexSales(first));
    this.loaded.set(true);
    // Fewer than asked for: these are all there are.
    const sales = first.length < FIRST_ROWS ? first : await this.deps.allSales();
    this.indexed.set(indexSales(sales));
    this.complete.set(true);
  }

  open(sale: Pick<Sale, 'id'>): Promise<unknown> {
    return this.deps.navigate(`/sales/${sale.id}`);
  }

  returnWithoutInvoice(): Promise<unknown> {
    return this.deps.navigate('/sale', { returnNoInvoice: 1 });
  }
}
