// A stand-in for the object the desktop host injects into the page, for unit tests.

import type { ShellObject } from './shell';

export interface Call {
  cmd: string;
  args: Record<string, unknown>;
}

type Handler = (args: Record<string, unknown>) => unknown;

export class FakeShell implements ShellObject {
  readonly calls: Call[] = [];
  readonly handlers = new Map<string, Handler>();

  on(cmd: string, handler: Handler): this {
    this.handlers.set(cmd, handler);
    return this;
  }

  invoke(cmd: string, args: unknown): Promise<unknown> {
    const call = { cmd, args: args as Record<string, unknown> };
    this.calls.push(call);
    const handler = this.handlers.get(cmd);
    if (!handler) return Promise.reject(`Command ${cmd} not found`);
    try {
      return Promise.resolve(handler(call.args));
    } catch (error) {
      return Promise.reject(error);
    }
  }

  names(): string[] {
    return this.calls.map((c) => c.cmd);
  }
}

/** A promise with its resolve and reject at hand. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
