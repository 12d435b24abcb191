// Starts the stand-in server as a child process (for tests that keep it apart from their own
// process) and resolves once it prints where it listens. The server is the child itself, in a
// process group of its own that stopping ends whole; it also ends by itself once this process
// has gone, however it went, since it stops when the pipe on its standard input closes.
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
  /** Stops the server's process group (SIGTERM, then SIGKILL after 3 s) and waits for the server to end. */
  stop(): Promise<void>;
}

const ROOT = resolve(__dirname, '..', '..');

export function spawnStandIn(args: string[] = [], timeoutMs = 20_000): Promise<StandInProcess> {
  const child = spawn(process.execPath, ['--import', 'tsx', resolve(__dirname, 'main.ts'), '--json', '--end-with-stdin', ...args], {
    cwd: ROOT,
    stdio: ['pipe', 'pipe', 'inherit'],
    detached: true,
  });
  const ended = new Promise<void>((r) => child.once('exit', () => r()));
  const signalGroup = (signal: NodeJS.Signals) => {
    try {
      process.kill(-child.pid!, signal);
    } catch {
      // The group has gone already.
    }
  };
  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) {
      signalGroup('SIGTERM');
      const timer = setTimeout(() => signalGroup('SIGKILL'), 3000);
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
