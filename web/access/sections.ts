import type { Dastgah, Karbar, Naghsh } from '../store';

/** A part of the register's work that a role may be given and a device may enable. */
export type Bakhsh = 'forosh' | 'daryaftPardakht' | 'sefaresh' | 'ghabz';

/** Every section, in the order in which lists of sections are given. */
export const SECTION_ORDER: readonly Bakhsh[] = ['forosh', 'daryaftPardakht', 'sefaresh', 'ghabz'];

/** The page each section opens with. */
export const SECTION_HOME: Readonly<Record<Bakhsh, string>> = {
  forosh: '/sale',
  daryaftPardakht: '/hazine',
  sefaresh: '/sefaresh',
  ghabz: '/ghabz',
};

// A Map, so that a role text such as "constructor" finds nothing instead of an object property.
const ROLE_SECTIONS: ReadonlyMap<string, readonly Bakhsh[]> = new Map<Naghsh, readonly Bakhsh[]>([
  ['sandoghdar', ['forosh', 'daryaftPardakht']],
  ['sarshift', ['forosh', 'daryaftPardakht']],
  ['bazaryab', ['forosh', 'sefaresh', 'daryaftPardakht']],
  ['anbardar', ['ghabz']],
  ['modir', SECTION_ORDER],
  ['malek', SECTION_ORDER],
]);

const MANAGER_ROLES: readonly string[] = ['modir', 'malek'];

export const noSectionMessage = 'برای این کاربر روی این دستگاه بخشی فعال نیست';

type RoleHolder = Pick<Karbar, 'naghsh'> | { naghsh?: string | null };

/**
 * The sections the operator may use on this device: those of the operator's role (a missing role
 * counts as cashier, an unknown one grants nothing) that the device enables (all when the device
 * record or its list is missing), in canonical order.
 */
export function allowedSections(
  karbar: RoleHolder | null | undefined,
  dastgah: Pick<Dastgah, 'bakhshha'> | null | undefined,
): Bakhsh[] {
  if (!karbar) return [];
  const granted = ROLE_SECTIONS.get(karbar.naghsh ?? 'sandoghdar') ?? [];
  const enabled: readonly string[] = Array.isArray(dastgah?.bakhshha) ? dastgah.bakhshha : SECTION_ORDER;
  return SECTION_ORDER.filter((section) => granted.includes(section) && enabled.includes(section));
}

/** The home page of the first section (in canonical order) in the list; null when it holds none. */
export function firstSectionPath(sections: readonly string[]): string | null {
  const first = SECTION_ORDER.find((section) => sections.includes(section));
  return first ? SECTION_HOME[first] : null;
}

/** Managers and owners are the ones who may approve. */
export function isManager(karbar: RoleHolder | null | undefined): boolean {
  return !!karbar && MANAGER_ROLES.includes(karbar.naghsh ?? '');
}
