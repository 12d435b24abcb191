// The host ends its work before it gives up its place: quitting or restarting while a card payment
// runs keeps the single instance until the bridge has answered, and a launch meanwhile says what
// is being finished instead of starting a second register on the same terminal.
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync, realpathSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { alive, bridgeDir, releaseBridge, startHost, waitUntil as until, type DesktopHost } from './harness';

const windowTitle = 'زیمبرل سورملین';

/** Processes running this host's executable other than the given ones. */
function otherHosts(host: DesktopHost, known: number[]): number[] {
  return readdirSync('/proc')
    .map(Number)
    .filter((pid) => Number.isInteger(pid) && !known.includes(pid))
    .filter((pid) => {
      try {
        return realpathSync(`/proc/${pid}/exe`) === host.binary && alive(pid);
      } catch {
        return false;
      }
    });
}

for (const how of ['the window is closed', 'a restart is asked'] as const) {
  test(`when ${how} during a card payment, the register keeps its place until the bridge has answered`, async () => {
    // The bridge answers only when the test lets it, so the payment runs for every check below.
    const host = await startHost({ hostCopy: { bridge: { sale: 'holdThenApproved' } } });
    let successor: number | undefined;
    try {
      const [first] = host.hostPids();
      assert.ok(first);
      const pidFile = join(bridgeDir(host.profile), 'bridge.pid');
      await host.run(
        `window.__SORMELIN__.invoke('card_reader_sale', { payload: { settings: { timeoutMs: 10000 }, request: { amount: 1000 } } });`,
      );
      await until('the bridge to take the request', 30_000, () => existsSync(pidFile));
      const bridge = Number(readFileSync(pidFile, 'utf8'));

      if (how === 'the window is closed') await host.closeWindow(windowTitle);
      else await host.run(`window.__SORMELIN__.invoke('plugin:process|restart');`);
      await until('the window to close', 30_000, async () =>
        (await host.windows()).every((w) => w.title !== windowTitle),
      );

      // The old host still waits for the terminal, windowless: a launch now must not start a second one.
      const launch = await host.launchAgain();
      assert.equal(launch.code, 75, launch.stderr);
      assert.equal(
        launch.stderr,
        'the register is finishing a card payment; start it again once the payment has ended\n',
      );
      assert.ok(launch.elapsedMs < 30_000, `the launch took ${launch.elapsedMs} ms`);
      assert.ok(alive(first), 'the host ended before the bridge answered');
      assert.ok(alive(bridge));

      releaseBridge(host.profile);
      await until('the old host to end once the bridge has answered', 60_000, () => !alive(first));
      assert.equal(alive(bridge), false, 'a bridge process outlived the host');

      if (how === 'a restart is asked') {
        // The successor waited for its predecessor and now holds the register's place.
        await until('the new host to open its window', 30_000, async () =>
          (await host.windows()).some((w) => w.title === windowTitle),
        );
        successor = otherHosts(host, [first])[0];
        assert.ok(successor, 'no new host');
        const handedOver = await host.launchAgain();
        assert.equal(handedOver.code, 0, handedOver.stderr);
        assert.ok(alive(successor));
      } else {
        assert.deepEqual(otherHosts(host, [first]), [], 'a host started while the payment ran');
      }
    } finally {
      if (successor !== undefined && alive(successor)) process.kill(successor, 'SIGTERM');
      await host.stop();
    }
  });
}
