// The page side of the desktop shell: the object the host injects into every page at document
// start, the one command call everything else is built on, and the two helper primitives
// (channels for host-to-page messages, handles of host-side resources).

/** What the host injects as `window.__SORMELIN__`. */
export interface ShellObject {
  /** Resolves with the command's JSON reply; rejects with the host's plain error text. */
  invoke(cmd: string, args: unknown): Promise<unknown>;
}

/** A command call: resolves with the host's reply, rejects with its error text. */
export type Invoke = <T = unknown>(cmd: string, args?: Record<string, unknown>) => Promise<T>;

/** Name of the page global through which the host delivers channel messages. */
export const channelGlobal = '__SORMELIN_CHANNELS__';

interface ChannelRegistry {
  deliver(id: number, message: unknown): void;
}

type ChannelHost = Record<string, unknown> & { [channelGlobal]?: ChannelRegistry };

const channels = new Map<number, Channel<never>>();
let nextChannelId = 1;

function channelRegistry(): ChannelRegistry {
  const host = globalThis as unknown as ChannelHost;
  let registry = host[channelGlobal];
  if (!registry) {
    registry = {
      deliver(id: number, message: unknown): void {
        channels.get(id)?.onmessage(message as never);
      },
    };
    Object.defineProperty(host, channelGlobal, { value: registry });
  }
  return registry;
}

/**
 * A stream of messages from the host to the page, passed to a command as an argument. It goes
 * over the wire as `{ "channel": id }`; the host answers by calling
 * `window.__SORMELIN_CHANNELS__.deliver(id, message)` in the page.
 */
export class Channel<T = unknown> {
  readonly id: number;
  onmessage: (message: T) => void;

  constructor(onmessage?: (message: T) => void) {
    channelRegistry();
    this.id = nextChannelId++;
    this.onmessage = onmessage ?? (() => {});
    channels.set(this.id, this as Channel<never>);
  }

  /** Stops delivery; later messages for this channel are dropped. */
  close(): void {
    channels.delete(this.id);
  }

  toJSON(): { channel: number } {
    return { channel: this.id };
  }
}

/** A host-side object the page holds by its resource id (a pending update, for one). */
export class Resource {
  constructor(
    readonly rid: number,
    private readonly call: Invoke,
  ) {}

  /** Releases the host-side object. */
  close(): Promise<void> {
    return this.call<void>('plugin:resources|close', { rid: this.rid });
  }
}

/**
 * Makes the command call over a shell object. Arguments go through JSON first, so channels
 * travel as their ids and nothing that cannot be sent (functions) reaches the host.
 */
export function makeInvoke(shell: ShellObject): Invoke {
  return <T>(cmd: string, args: Record<string, unknown> = {}) =>
    shell.invoke(cmd, JSON.parse(JSON.stringify(args))) as Promise<T>;
}
