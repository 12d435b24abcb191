import type { Kala, PosStore } from '../../store';

type CodeLookups = Pick<PosStore, 'findKalaByBarcode' | 'findKalaByCode'>;

interface CodeMaps {
  readonly list: readonly Kala[];
  readonly byBarcode: ReadonlyMap<string, Kala>;
  readonly byCode: ReadonlyMap<unknown, Kala>;
}

/** The first item of the list for each key, as the store answers: the list is in the store's key order. */
function firstByKey<K>(list: readonly Kala[], keysOf: (kala: Kala) => readonly K[]): Map<K, Kala> {
  const map = new Map<K, Kala>();
  for (const kala of list) {
    for (const key of keysOf(kala)) if (!map.has(key)) map.set(key, kala);
  }
  return map;
}

/**
 * A scanned code's item: the page's catalogue by barcode, then by item code, answered from memory
 * without a round to the database for the codes a cashier scans all day. A code the catalogue does
 * not know still goes to the store's indexes, so an item pulled since the page opened is found.
 */
export class CatalogueCodes {
  private maps: CodeMaps | null = null;

  constructor(
    private readonly catalogue: () => readonly Kala[],
    private readonly store: CodeLookups,
  ) {}

  /** A barcode first, then an item code. */
  async find(code: string): Promise<Kala | undefined> {
    const { byBarcode, byCode } = this.current();
    return (
      byBarcode.get(code) ??
      byCode.get(code) ??
      (await this.store.findKalaByBarcode(code)) ??
      (await this.store.findKalaByCode(code))
    );
  }

  /** An item code alone (the item part of a scale label). */
  async findByCode(code: string): Promise<Kala | undefined> {
    return this.current().byCode.get(code) ?? (await this.store.findKalaByCode(code));
  }

  /** Built again only when the page's list is another one. */
  private current(): CodeMaps {
    const list = this.catalogue();
    if (this.maps?.list !== list) {
      this.maps = {
        list,
        byBarcode: firstByKey(list, (kala) => (kala.barcodes ?? []).map((entry) => entry.barcode)),
        // As stored: a code that is no text is not found by a text, in the store's index either.
        byCode: firstByKey<unknown>(list, (kala) => [kala.code]),
      };
    }
    return this.maps;
  }
}
