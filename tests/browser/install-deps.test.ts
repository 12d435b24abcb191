// The set-up script's Node check, run with a stand-in `node` first on the PATH: a Node the web UI's
// toolchain refuses stops the script before it installs anything, with one line that says what is
// needed and where to get it. The range it checks is the README's, and every locked dependency
// runs on all of it.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';

import semver from 'semver';

const root = join(import.meta.dirname, '../..');
const script = join(root, 'tools/setup/install-deps.sh');
const nodeNeeded = /^NODE_NEEDED='([^']+)'$/m.exec(readFileSync(script, 'utf8'))![1]!;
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
  for (const version of ['18.20.4', '20.18.1', '21.7.3', '22.12.0', '23.6.1']) {
    test(`Node ${version} stops the set-up with one line naming the version needed`, () => {
      const run = runWithNode(version);
      assert.equal(run.status, 1);
      assert.equal(run.stdout, '');
      const lines = run.stderr.trim().split('\n');
      assert.equal(lines.length, 1, run.stderr);
      assert.ok(lines[0]!.startsWith(`Node.js ${nodeNeeded} is needed, found `), lines[0]);
      assert.ok(lines[0].includes(version));
      assert.match(lines[0], /https:\/\/nodejs\.org/);
    });
  }

  for (const version of ['20.19.0', '20.20.2', '22.13.0', '24.0.0', '25.2.1']) {
    test(`Node ${version} passes the check`, () => {
      const run = runWithNode(version);
      assert.doesNotMatch(run.stderr, /is needed/);
    });
  }
});

const lock = JSON.parse(readFileSync(join(root, 'package-lock.json'), 'utf8')) as {
  packages: Record<string, { version?: string; engines?: unknown; hasInstallScript?: boolean }>;
};

/** A locked package's Node range: `engines.node`, or the old list form `["node >= 0.8"]`. */
function nodeEngine(engines: unknown): string | null {
  if (Array.isArray(engines)) {
    const entry = engines.find((e) => typeof e === 'string' && e.trim().startsWith('node'));
    return entry ? entry.trim().slice('node'.length).trim() : null;
  }
  const node = (engines as { node?: unknown } | undefined)?.node;
  return typeof node === 'string' ? node : null;
}

describe('one Node range for the README, the set-up script and the dependencies', () => {
  test('the README states the range the script checks, and the script accepts its lowest Node', () => {
    assert.ok(readFileSync(join(root, 'README.md'), 'utf8').includes(`Node.js \`${nodeNeeded}\``), nodeNeeded);
    assert.ok(semver.validRange(nodeNeeded), nodeNeeded);
    for (const version of [semver.minVersion(nodeNeeded)!.version, process.versions.node]) {
      assert.ok(semver.satisfies(version, nodeNeeded), version);
      assert.doesNotMatch(runWithNode(version).stderr, /is needed/, version);
    }
  });

  test("every locked dependency's engines take the lowest Node the script accepts, and the whole range", () => {
    const lowest = semver.minVersion(nodeNeeded)!.version;
    const refusing: string[] = [];
    for (const [path, entry] of Object.entries(lock.packages)) {
      const range = path ? nodeEngine(entry.engines) : null;
      if (!range) continue;
      if (!semver.satisfies(lowest, range)) refusing.push(`${path}@${entry.version} wants Node ${range}, refusing ${lowest}`);
      else if (!semver.subset(nodeNeeded, range)) refusing.push(`${path}@${entry.version} wants Node ${range}, narrower than ${nodeNeeded}`);
    }
    assert.deepEqual(refusing, []);
  });

  test('every locked package with an install script is allowed or denied by name, so npm ci asks about none', () => {
    const { allowScripts = {} } = JSON.parse(readFileSync(join(root, 'package.json'), 'utf8')) as { allowScripts?: Record<string, boolean> };
    const withScripts = Object.entries(lock.packages)
      .filter(([path, entry]) => path && entry.hasInstallScript)
      .map(([path]) => path.slice(path.lastIndexOf('node_modules/') + 'node_modules/'.length));
    assert.deepEqual(withScripts.filter((name) => typeof allowScripts[name] !== 'boolean'), []);
  });
});
