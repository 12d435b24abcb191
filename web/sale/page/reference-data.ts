import type { Customer, Istgah, Kala, KalaGroup, Miz, PosStore, RaveshPardakht, TableOrder } from '../../store';

export const REFERENCE_READ_FAILED = 'دریافت اطلاعات کالاها ناموفق بود؛ همگامسازی را بررسی کنید.';

export interface SaleReference {
  kalaList: Kala[];
  groups: KalaGroup[];
  customers: Customer[];
  istgahList: Istgah[];
  mizList: Miz[];
  tableOrdersList: TableOrder[];
  /** Only the methods in use (`faal`). */
  raveshPardakhtList: RaveshPardakht[];
}

export type ReferenceReads = Pick<
  PosStore,
  'allKala' | 'allKalaGroup' | 'allCustomer' | 'allIstgah' | 'allMiz' | 'allTableOrders' | 'allRaveshPardakht'
>;

/**
 * Reads every list the sale page works with, side by side. A list that cannot be read stays empty
 * and the others are kept, so the page opens with what was read; `failed` tells that one failed.
 */
export async function readSaleReference(store: ReferenceReads): Promise<{ data: SaleReference; failed: boolean }> {
  const settled = await Promise.allSettled([
    store.allKala(),
    store.allKalaGroup(),
    store.allCustomer(),
    store.allIstgah(),
    store.allMiz(),
    store.allTableOrders(),
    store.allRaveshPardakht(),
  ] as const);
  const failures = settled.filter((r) => r.status === 'rejected');
  for (const failure of failures) console.error('[sale] reading the reference data failed', failure.reason);
  const value = <T>(r: PromiseSettledResult<T[]>): T[] => (r.status === 'fulfilled' ? r.value : []);
  const [kala, groups, customers, istgah, miz, tableOrders, ravesh] = settled;
  return {
    failed: failures.length > 0,
    data: {
      kalaList: value(kala),
      groups: value(groups),
      customers: value(customers),
      istgahList: value(istgah),
      mizList: value(miz),
      tableOrdersList: value(tableOrders),
      raveshPardakhtList: value(ravesh).filter((r) => r.faal),
    },
  };
}
