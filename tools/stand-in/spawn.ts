// Starts the stand-in server as a child process (for tests that keep it apart from their own
// process) and resolves once it prints where it listens.
import { ChildProcess, spawn } from 'node:child_process';
import { resolve } from 'node:path';
import { createInterface } from 'node:readline';

export interface StandInInfo {
  url: string;
  port: number;
  certPem: string | null;
  devices: { code: string; dastgahId: string; name: string }[];
  operators: { id: string; name: string; naghsh: string; pin: string; faal: boolean }[];
}

export interface StandInProcess extends StandInInfo {
  child: ChildProcess;
  /** Stops the child (SIGTERM, then SIGKILL after 3 s) and waits for it to end. */
  stop(): Promise<void>;
}

const ROOT = resolve(__dirname, '..', '..');

export function spawnStandIn(args: string[] = [], timeoutMs = 20_000): Promise<StandInProcess> {
  const child = spawn(process.execPath, [resolve(ROOT, 'node_modules/tsx/dist/cli.mjs'), resolve(__dirname, 'main.ts'), '--json', ...args], {
    cwd: ROOT,
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const ended = new Promise<void>((r) => child.once('exit', () => r()));
  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), 3000);
      await ended;
      clearTimeout(timer);
    }
  };
  return new Promise((ok, fail) => {
    const timer = setTimeout(() => {
      void stop();
      fail(new Error('stand-in server did not start in time'));
    }, timeoutMs);
    const lines = createInterface({ input: child.stdout! });
    lines.once('line', (line) => {
      clearTimeout(timer);
      try {
        ok({ ...(JSON.parse(line) as StandInInfo), child, stop });
      } catch (e) {
        void stop();
        fail(e as Error);
      }
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      fail(new Error(`stand-in server exited with ${code}`));
    });
  });
}
