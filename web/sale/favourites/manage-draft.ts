import { computed, signal } from '@angular/core';

import type { Kala, PorkarbordGroup, ServerId } from '../../store';
import type { BestSeller, PorkarbordGroupInput } from '../../sync';

/** A group as the editor holds it; `id` is absent until the server has stored the group once. */
export interface DraftGroup {
  id?: ServerId;
  name: string;
  kalaIds: ServerId[];
}

const SEARCH_LIMIT = 20;

/**
 * The favourites editor's working copy. Nothing here reaches the device record or the server;
 * the dialog sends `toSave()` when the cashier saves. The selection is an index that follows the
 * selected group through moves and deletes.
 */
export class FavouritesDraft {
  private readonly groupsState = signal<readonly DraftGroup[]>([]);
  private readonly selectedState = signal<number | null>(null);
  readonly groups = this.groupsState.asReadonly();
  readonly selectedIndex = this.selectedState.asReadonly();
  readonly selected = computed(() => {
    const index = this.selectedState();
    return index === null ? null : (this.groupsState()[index] ?? null);
  });

  constructor(groups: readonly PorkarbordGroup[]) {
    const copied = groups.map((g) => ({ ...(hasId(g.id) ? { id: g.id } : {}), name: g.name, kalaIds: [...g.kalaIds] }));
    this.groupsState.set(copied);
    this.selectedState.set(copied.length ? 0 : null);
  }

  select(index: number): void {
    if (index >= 0 && index < this.groupsState().length) this.selectedState.set(index);
  }

  addGroup(): void {
    const count = this.groupsState().length + 1;
    this.groupsState.set([...this.groupsState(), { name: `گروه ${count}`, kalaIds: [] }]);
    this.selectedState.set(count - 1);
  }

  /** Moves a group one place up (-1) or down (+1); the selection stays on the group it pointed at. */
  moveGroup(index: number, step: -1 | 1): void {
    const target = index + step;
    const next = swapped(this.groupsState(), index, target);
    if (!next) return;
    this.groupsState.set(next);
    const selected = this.selectedState();
    if (selected === index) this.selectedState.set(target);
    else if (selected === target) this.selectedState.set(index);
  }

  deleteGroup(index: number): void {
    const groups = this.groupsState();
    if (index < 0 || index >= groups.length) return;
    const next = groups.filter((_, i) => i !== index);
    this.groupsState.set(next);
    const selected = this.selectedState();
    if (selected === index) this.selectedState.set(next.length ? 0 : null);
    else if (selected !== null && index < selected) this.selectedState.set(selected - 1);
  }

  /** A blank name leaves the group's name as it was. */
  rename(text: string): void {
    const name = text.trim();
    if (name) this.updateSelected((g) => ({ ...g, name }));
  }

  addItem(kalaId: ServerId): void {
    this.addItems([kalaId]);
  }

  /** Appends the best sellers the group lacks, in the list's order. */
  addBestSellers(list: readonly BestSeller[]): void {
    this.addItems(list.map((b) => b.kalaId));
  }

  moveItem(index: number, step: -1 | 1): void {
    this.updateSelected((g) => {
      const kalaIds = swapped(g.kalaIds, index, index + step);
      return kalaIds ? { ...g, kalaIds } : g;
    });
  }

  removeItem(index: number): void {
    this.updateSelected((g) => ({ ...g, kalaIds: g.kalaIds.filter((_, i) => i !== index) }));
  }

  hasItem(kalaId: ServerId): boolean {
    return this.selected()?.kalaIds.some((id) => String(id) === String(kalaId)) ?? false;
  }

  /** Catalogue items not yet in the selected group whose name or code holds the text. */
  search(text: string, kalaList: readonly Kala[]): Kala[] {
    const needle = text.trim().toLowerCase();
    const group = this.selected();
    if (!needle || !group) return [];
    const inGroup = new Set(group.kalaIds.map(String));
    const found: Kala[] = [];
    for (const kala of kalaList) {
      if (found.length === SEARCH_LIMIT) break;
      if (inGroup.has(String(kala.id))) continue;
      if (kala.name.toLowerCase().includes(needle) || String(kala.code ?? '').toLowerCase().includes(needle)) found.push(kala);
    }
    return found;
  }

  /** The groups as the server takes them: in the draft's order, new ones without an id. */
  toSave(): PorkarbordGroupInput[] {
    return this.groupsState().map((g, i) => ({
      ...(hasId(g.id) ? { id: g.id } : {}),
      name: g.name,
      tartib: i + 1,
      kalaIds: [...g.kalaIds],
    }));
  }

  private addItems(ids: readonly ServerId[]): void {
    this.updateSelected((g) => {
      const have = new Set(g.kalaIds.map(String));
      const added = ids.filter((id) => {
        const key = String(id);
        if (have.has(key)) return false;
        have.add(key);
        return true;
      });
      return added.length ? { ...g, kalaIds: [...g.kalaIds, ...added] } : g;
    });
  }

  private updateSelected(change: (group: DraftGroup) => DraftGroup): void {
    const index = this.selectedState();
    const groups = this.groupsState();
    if (index === null || !groups[index]) return;
    const next = change(groups[index]);
    if (next !== groups[index]) this.groupsState.set(groups.map((g, i) => (i === index ? next : g)));
  }
}

function hasId(id: ServerId | null | undefined): id is ServerId {
  return id !== undefined && id !== null && String(id) !== '';
}

function swapped<T>(list: readonly T[], a: number, b: number): T[] | null {
  if (a < 0 || b < 0 || a >= list.length || b >= list.length || a === b) return null;
  const next = [...list];
  [next[a], next[b]] = [next[b], next[a]];
  return next;
}
