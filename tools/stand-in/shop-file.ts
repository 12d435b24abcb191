// The file a stand-in started by hand keeps its shop in between runs. Written whole after each
// change through a temporary file, flushed to disk and renamed over the file, so a stand-in stopped
// mid-write, or a machine that loses power, leaves the last complete shop behind, never half of one.
// One stand-in at a time keeps a file: it holds a lock on it while it runs, since two writing one
// file lose each other's devices and tokens.
import { spawnSync } from 'node:child_process';
import {
  closeSync,
  existsSync,
  fsyncSync,
  ftruncateSync,
  mkdirSync,
  openSync,
  readFileSync,
  readdirSync,
  renameSync,
  rmSync,
  writeFileSync,
  writeSync,
} from 'node:fs';
import { basename, dirname, join } from 'node:path';

import { ShopState } from './shop-state';
import { restoreSnapshot, snapshotOf } from './shop-snapshot';

export type ShopFileOutcome = { read: 'restored' } | { read: 'absent' } | { read: 'unreadable'; reason: string; keptAs: string };

/** Another running stand-in holds the shop file. */
export class ShopFileHeld extends Error {}

export interface ShopFileLock {
  release(): void;
}

/**
 * Takes the lock of the shop file (an exclusive lock on `FILE.lock`, which the system lets go when
 * the process ends, however it ends) and removes the temporary files that writes cut short left.
 * Throws `ShopFileHeld` when another process holds it.
 */
export function lockShopFile(path: string): ShopFileLock {
  mkdirSync(dirname(path), { recursive: true, mode: 0o700 });
  const lockPath = `${path}.lock`;
  const fd = openSync(lockPath, 'a+', 0o600);
  let locked = false;
  try {
    // Node has no file locks of its own: flock(1) locks the descriptor it is handed, and the lock
    // stays with that open file, which this process keeps until it releases it.
    const run = spawnSync('flock', ['--nonblock', '--exclusive', '3'], { stdio: ['ignore', 'ignore', 'pipe', fd], encoding: 'utf8' });
    if (run.error) throw new Error(`the shop file cannot be locked: ${run.error.message}`);
    if (run.status === 1) {
      const holder = readFileSync(lockPath, 'utf8').trim();
      throw new ShopFileHeld(
        `the shop file ${path} is held by another stand-in server${/^\d+$/.test(holder) ? ` (process ${holder})` : ''}: ` +
          'stop that one first, or keep this shop in another file (--state; STAND_IN_STATE for make run)',
      );
    }
    if (run.status !== 0) throw new Error(`the shop file cannot be locked: ${run.stderr.trim() || `flock ended with ${run.status}`}`);
    locked = true;
    ftruncateSync(fd, 0);
    writeSync(fd, `${process.pid}\n`);
  } finally {
    if (!locked) closeSync(fd);
  }
  removeLeftovers(path);
  let held = true;
  return {
    release: () => {
      if (held) closeSync(fd);
      held = false;
    },
  };
}

/** The temporary file a write of this process goes through. */
function temporaryOf(path: string): string {
  return `${path}.${process.pid}.tmp`;
}

/** Removes the temporary files of writes cut short; only the lock's holder may call it. */
function removeLeftovers(path: string): void {
  const name = basename(path);
  const leftover = (entry: string) =>
    entry.startsWith(`${name}.`) && entry.endsWith('.tmp') && /^\d+$/.test(entry.slice(name.length + 1, -'.tmp'.length));
  for (const entry of readdirSync(dirname(path)).filter(leftover)) rmSync(join(dirname(path), entry), { force: true });
}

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
  const temporary = temporaryOf(path);
  const fd = openSync(temporary, 'w', 0o600);
  try {
    writeFileSync(fd, JSON.stringify(snapshotOf(shop)));
    // On disk before the rename: otherwise a power cut may leave the new name on an empty file.
    fsyncSync(fd);
  } catch (e) {
    closeSync(fd);
    rmSync(temporary, { force: true });
    throw e;
  }
  closeSync(fd);
  renameSync(temporary, path);
}
