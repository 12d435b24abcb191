import { computed, signal } from '@angular/core';

import type { Sale } from '../store';
import { filterSales, indexSales, movaghatCount, type IndexedSale } from './sales-filter';

export interface SalesListDeps {
  allSales(): Promise<Sale[]>;
  now(): Date;
  navigate(path: string, queryParams?: Record<string, string | number>): Promise<unknown>;
}

/** The invoices of this device, read once when the page opens, newest first, with the list's filters. */
export class SalesListModel {
  private readonly indexed = signal<IndexedSale[]>([]);

  readonly loaded = signal(false);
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
    const sales = await this.deps.allSales();
    this.indexed.set(indexSales(sales));
    this.loaded.set(true);
  }

  open(sale: Pick<Sale, 'id'>): Promise<unknown> {
    return this.deps.navigate(`/sales/${sale.id}`);
  }

  returnWithoutInvoice(): Promise<unknown> {
    return this.deps.navigate('/sale', { returnNoInvoice: 1 });
  }
}
