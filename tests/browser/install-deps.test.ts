// The set-up script's Node check, run with a stand-in `node` first on the PATH: a Node the web UI's
// toolchain refuses stops the script before it installs anything, with one line that says what is
// needed and where to get it.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';

const script = join(import.meta.dirname, '../../tools/setup/install-deps.sh');
const bin = mkdtempSync(join(tmpdir(), 'fake-node-'));
after(() => rmSync(bin, { recursive: true, force: true }));

function runWithNode(version: string) {
  writeFileSync(join(bin, 'node'), `#!/bin/sh\necho ${version}\n`);
  chmodSync(join(bin, 'node'), 0o755);
  // An empty apt-get fails loudly if the script got as far as installing anything.
  writeFileSync(join(bin, 'apt-get'), '#!/bin/sh\necho "apt-get $*" >&2\nexit 99\n');
  chmodSync(join(bin, 'apt-get'), 0o755);
  return spawnSync('bash', [script], { env: { ...process.env, PATH: `${bin}:${process.env['PATH']}` }, encoding: 'utf8' });
}

describe('the set-up script checks Node first', () => {
  for (const version of ['18.20.4', '20.18.1', '21.7.3', '22.11.0', '23.6.1']) {
    test(`Node ${version} stops the set-up with one line naming the version needed`, () => {
      const run = runWithNode(version);
      assert.equal(run.status, 1);
      assert.equal(run.stdout, '');
      const lines = run.stderr.trim().split('\n');
      assert.equal(lines.length, 1, run.stderr);
      assert.match(lines[0], /\^20\.19\.0 \|\| \^22\.12\.0 \|\| >=24\.0\.0 is needed, found /);
      assert.ok(lines[0].includes(version));
      assert.match(lines[0], /https:\/\/nodejs\.org/);
    });
  }

  for (const version of ['20.19.0', '20.20.2', '22.12.0', '24.0.0', '25.2.1']) {
    test(`Node ${version} passes the check`, () => {
      const run = runWithNode(version);
      assert.doesNotMatch(run.stderr, /is needed/);
    });
  }
});
