/**
 * Whether a dotted version text is newer than another. Parts are compared as numbers, position by
 * position, a missing part counting as 0; a part that is not a number decides nothing in its
 * favour, so "1.1.7-beta" is not newer than "1.1.6".
 */
export function isNewerVersion(candidate: string, current: string): boolean {
  // Number() reads an empty part as 0 and ignores surrounding spaces.
  const a = candidate.split('.').map(Number);
  const b = current.split('.').map(Number);
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    const difference = (a[i] ?? 0) - (b[i] ?? 0);
    // NaN is not zero and not positive: the first unreadable position answers false.
    if (difference !== 0) return difference > 0;
  }
  return false;
}
