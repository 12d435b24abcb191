// Where the printed-page tests keep the pictures the printer would get, as PBM and PNG, whether or
// not a case passes, so a failing picture is there to look at.
import { spawnSync } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { readEscPos, toPbm } from '../../web/print/raster/testing/escpos-reader';
import { REPO_ROOT } from './harness';

/** An emptied folder under test-results, and the function that keeps a stream (base64) in it by name. */
export function pictureFolder(name: string): (picture: string, stream: string) => void {
  const folder = join(REPO_ROOT, 'test-results', name);
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
  return (picture, stream) => {
    const base = join(folder, picture.replace(/ /g, '-'));
    writeFileSync(`${base}.pbm`, toPbm(readEscPos(Buffer.from(stream, 'base64'))));
    spawnSync('convert', [`${base}.pbm`, `${base}.png`], { stdio: 'ignore' });
  };
}
