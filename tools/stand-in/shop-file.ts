// The file a stand-in started by hand keeps its shop in between runs. Written whole after each
// change through a temporary file and a rename, so a stand-in stopped mid-write leaves the last
// complete shop behind, never half of one.
import { existsSync, mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { dirname } from 'node:path';

import { ShopState } from './shop-state';
import { restoreSnapshot, snapshotOf } from './shop-snapshot';

export type ShopFileOutcome = { read: 'restored' } | { read: 'absent' } | { read: 'unreadable'; reason: string; keptAs: string };

/**
 * Loads the saved shop into `shop` when the file exists. A file that cannot be read as a saved
 * shop (another stand-in version's, or damaged) is moved aside, never overwritten, and the shop
 * is left as it was.
 */
export function readShopFile(shop: ShopState, path: string): ShopFileOutcome {
  if (!existsSync(path)) return { read: 'absent' };
  try {
    restoreSnapshot(shop, JSON.parse(readFileSync(path, 'utf8')));
    return { read: 'restored' };
  } catch (e) {
    const keptAs = `${path}.unreadable-${Date.now()}`;
    renameSync(path, keptAs);
    return { read: 'unreadable', reason: (e as Error).message, keptAs };
  }
}

export function writeShopFile(shop: ShopState, path: string): void {
  mkdirSync(dirname(path), { recursive: true, mode: 0o700 });
  const temporary = `${path}.${process.pid}.tmp`;
  writeFileSync(temporary, JSON.stringify(snapshotOf(shop)), { mode: 0o600 });
  renameSync(temporary, path);
}
