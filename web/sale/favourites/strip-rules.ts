import type { Kala, PorkarbordGroup } from '../../store';

export interface QuickCategory {
  key: string;
  name: string;
  icon: 'box';
  group: PorkarbordGroup;
}

/** The groups by `tartib`, each keyed by its id, or by its name when it has none yet. */
export function quickCategories(groups: readonly PorkarbordGroup[]): QuickCategory[] {
  return [...groups]
    .sort((a, b) => a.tartib - b.tartib)
    .map((group) => ({ key: group.id != null && group.id !== '' ? String(group.id) : group.name, name: group.name, icon: 'box', group }));
}

export function activeCategory(categories: readonly QuickCategory[], selected: string | null): QuickCategory | null {
  return categories.find((c) => c.key === selected) ?? categories[0] ?? null;
}

/** The group's items in its order; ids the catalogue no longer holds are skipped. */
export function groupProducts(group: PorkarbordGroup | null, kalaById: ReadonlyMap<string, Kala>): Kala[] {
  if (!group) return [];
  return group.kalaIds.flatMap((id) => {
    const kala = kalaById.get(String(id));
    return kala ? [kala] : [];
  });
}
