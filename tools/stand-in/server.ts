// The stand-in back-office server: a real HTTP(S) server over the in-memory shop, for running
// the register by hand and for tests. Start it with `startStandIn` (in-process) or through
// main.ts (a child process that prints where it listens).
import { createReadStream, existsSync, statSync } from 'node:fs';
import { IncomingMessage, Server, ServerResponse, createServer } from 'node:http';
import { createServer as createHttpsServer } from 'node:https';
import { AddressInfo } from 'node:net';
import { extname, join, resolve, sep } from 'node:path';

import { handleAdmin } from './admin-api';
import { buildDemoShop } from './demo-shop';
import { Answer, DeviceApi } from './device-api';
import { Faults, REPEAT_CURSOR } from './faults';
import { LoggedRequest, RequestLog } from './request-log';
import { ShopFileLock, ShopFileOutcome, lockShopFile, readShopFile, writeShopFile } from './shop-file';
import { ShopState } from './shop-state';
import { TlsMaterial, makeSelfSignedCert } from './tls';

export const DEVICE_API_PREFIX = '/api/v1/zimbrel/device/';
const MAX_BODY_BYTES = 10 * 1024 * 1024;

export interface StandInOptions {
  /** Port to listen on; 0 (the default) picks a free one. */
  port?: number;
  /** Address to bind; loopback by default. */
  host?: string;
  /** Serve HTTPS: true makes a self-signed certificate for 127.0.0.1 and localhost. */
  https?: boolean | TlsMaterial;
  /** "demo" (the default) loads the demo shop; "empty" starts with nothing. */
  seed?: 'demo' | 'empty';
  /** Serve the web UI's built files from this folder at "/" (index.html for unknown paths). */
  staticDir?: string;
  /** The server's clock in epoch milliseconds (tests may pin it). */
  now?: () => number;
  /** Print one line per device API request to standard error. */
  logRequests?: boolean;
  /**
   * Keep the shop in this file: read from it at the start when it exists (else the seed), and
   * written again after every request that may have changed it. Without it the shop lives in
   * memory only, as tests want it.
   */
  stateFile?: string;
}

export interface StandIn {
  /** Base address, e.g. "http://127.0.0.1:40123": the register's server address. */
  readonly url: string;
  readonly port: number;
  /** The certificate (PEM) of an HTTPS server, to trust it; null for HTTP. */
  readonly certPem: string | null;
  readonly shop: ShopState;
  readonly faults: Faults;
  readonly requests: RequestLog;
  /** Where the shop is kept between runs, and what the start found there; null in memory only. */
  readonly shopFile: { path: string; outcome: ShopFileOutcome } | null;
  /** Loads the demo shop (or nothing) again; tokens, documents and switches are gone. */
  reset(seed?: 'demo' | 'empty'): void;
  stop(): Promise<void>;
}

const CORS_HEADERS = {
  'access-control-allow-origin': '*',
  'access-control-allow-methods': 'GET, POST, PUT, PATCH, DELETE, OPTIONS',
  'access-control-allow-headers': 'Content-Type, X-Device-Token',
  'access-control-max-age': '600',
};

const MIME: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
  '.webmanifest': 'application/manifest+json',
};

class BadRequest extends Error {}

function readBody(req: IncomingMessage): Promise<{ raw: string; parsed: unknown }> {
  return new Promise((resolveBody, reject) => {
    const chunks: Buffer[] = [];
    let size = 0;
    req.on('data', (c: Buffer) => {
      size += c.length;
      if (size > MAX_BODY_BYTES) {
        reject(new BadRequest('بدنهٔ درخواست بیش از اندازه بزرگ است.'));
        req.destroy();
      } else chunks.push(c);
    });
    req.on('error', reject);
    req.on('end', () => {
      const raw = Buffer.concat(chunks).toString('utf8');
      if (raw.trim() === '') return resolveBody({ raw, parsed: undefined });
      try {
        resolveBody({ raw, parsed: JSON.parse(raw) });
      } catch {
        reject(new BadRequest('بدنهٔ درخواست JSON معتبر نیست.'));
      }
    });
  });
}

function send(res: ServerResponse, answer: Answer): void {
  if (res.headersSent || res.destroyed) return;
  if ('bytes' in answer) {
    res.writeHead(answer.status, { ...CORS_HEADERS, 'content-type': answer.contentType, 'content-length': answer.bytes.length });
    res.end(answer.bytes);
    return;
  }
  const text = JSON.stringify(answer.json);
  res.writeHead(answer.status, {
    ...CORS_HEADERS,
    'content-type': 'application/json; charset=utf-8',
    'content-length': Buffer.byteLength(text),
  });
  res.end(text);
}

function sendText(res: ServerResponse, status: number, text: string): void {
  if (res.headersSent || res.destroyed) return;
  res.writeHead(status, { ...CORS_HEADERS, 'content-type': 'text/html; charset=utf-8', 'content-length': Buffer.byteLength(text) });
  res.end(text);
}

function queryOf(url: URL): Record<string, string> {
  return Object.fromEntries(url.searchParams.entries());
}

/** Raw path segments after a prefix, each URL-decoded; null when one does not decode. */
function decodedSegments(rawPath: string, prefix: string): string[] | null {
  const rest = rawPath.slice(prefix.length);
  if (rest === '') return [];
  try {
    return rest.split('/').map((s) => decodeURIComponent(s));
  } catch {
    return null;
  }
}

export async function startStandIn(options: StandInOptions = {}): Promise<StandIn> {
  // Taken before the file is read, and kept until the server stops: a second stand-in on the file
  // refuses to start (ShopFileHeld) and touches nothing of it.
  const lock = options.stateFile ? lockShopFile(options.stateFile) : null;
  try {
    return await serve(options, lock);
  } catch (e) {
    lock?.release();
    throw e;
  }
}

async function serve(options: StandInOptions, lock: ShopFileLock | null): Promise<StandIn> {
  const shop = new ShopState(options.now);
  const faults = new Faults();
  const requests = new RequestLog();
  const api = new DeviceApi(shop);
  const reset = (seed: 'demo' | 'empty' = options.seed ?? 'demo') => shop.load(seed === 'demo' ? buildDemoShop() : { companies: [] });
  reset();
  const shopFile = options.stateFile ? { path: options.stateFile, outcome: readShopFile(shop, options.stateFile) } : null;
  const saveShop = () => {
    if (!shopFile) return;
    try {
      writeShopFile(shop, shopFile.path);
    } catch (e) {
      process.stderr.write(`[stand-in] the shop could not be saved to ${shopFile.path}: ${(e as Error).message}\n`);
    }
  };
  if (shopFile && shopFile.outcome.read !== 'restored') saveShop();
  const staticRoot = options.staticDir ? resolve(options.staticDir) : null;
  const hanging = new Set<ServerResponse>();
  const timers = new Set<NodeJS.Timeout>();

  const wait = (ms: number) =>
    new Promise<void>((r) => {
      const t = setTimeout(() => {
        timers.delete(t);
        r();
      }, ms);
      timers.add(t);
    });

  async function deviceApi(req: IncomingMessage, res: ServerResponse, url: URL, rawPath: string): Promise<void> {
    const method = req.method ?? 'GET';
    const segments = decodedSegments(rawPath, DEVICE_API_PREFIX);
    const query = queryOf(url);
    const token = typeof req.headers['x-device-token'] === 'string' ? req.headers['x-device-token'] : null;
    const entry: LoggedRequest = requests.add({
      at: new Date().toISOString(),
      method,
      rawUrl: req.url ?? '',
      path: (segments ?? []).join('/'),
      segments: segments ?? [],
      query,
      token,
      contentType: req.headers['content-type'] ?? null,
      origin: req.headers['origin'] ?? null,
      userAgent: req.headers['user-agent'] ?? null,
      body: undefined,
      status: null,
    });
    let body: unknown;
    try {
      const read = await readBody(req);
      body = read.parsed;
      entry.body = read.parsed ?? (read.raw || undefined);
    } catch (e) {
      entry.status = 400;
      return send(res, { status: 400, json: { message: e instanceof BadRequest ? e.message : 'درخواست نامعتبر است.' } });
    }
    if (segments === null) {
      entry.status = 400;
      return send(res, { status: 400, json: { message: 'مسیر درخواست نامعتبر است.' } });
    }
    const fault = faults.take({ method, path: entry.path, query });
    if (fault?.hold) {
      hanging.add(res);
      res.on('close', () => hanging.delete(res));
      await faults.released(fault);
      hanging.delete(res);
      if (res.destroyed) return;
    }
    if (fault?.delayMs) await wait(fault.delayMs);
    if (fault?.hang) {
      hanging.add(res);
      res.on('close', () => hanging.delete(res));
      return;
    }
    if (fault?.drop) {
      req.socket.destroy();
      return;
    }
    if (fault?.text !== undefined) {
      entry.status = fault.status ?? 200;
      return sendText(res, entry.status, fault.text);
    }
    if (fault?.status !== undefined) {
      entry.status = fault.status;
      return send(res, { status: fault.status, json: fault.body ?? {} });
    }
    const repeat = fault?.repeatCursor === true;
    const asked = repeat && query['cursor'] === REPEAT_CURSOR ? { ...query, cursor: '' } : query;
    let answer = api.handle({ method, segments, query: asked, token, body, rejections: fault?.rejectRows ?? [] });
    // Saved before the answer leaves, as a server commits before it answers.
    if (method !== 'GET') saveShop();
    if (repeat && 'json' in answer && answer.status === 200) answer = { ...answer, json: { ...(answer.json as object), nextCursor: REPEAT_CURSOR } };
    if (fault?.addItems && 'json' in answer && answer.status === 200) {
      const page = answer.json as { items?: unknown[] };
      answer = { ...answer, json: { ...page, items: [...fault.addItems, ...(page.items ?? [])] } };
    }
    if (fault?.dropAfter) {
      req.socket.destroy();
      return;
    }
    entry.status = answer.status;
    if (options.logRequests) process.stderr.write(`[stand-in] ${method} ${req.url} -> ${answer.status}\n`);
    send(res, answer);
  }

  async function admin(req: IncomingMessage, res: ServerResponse, url: URL, rawPath: string): Promise<void> {
    const segments = decodedSegments(rawPath.replace(/\/$/, ''), '/admin/') ?? [];
    let body: unknown;
    try {
      body = (await readBody(req)).parsed;
    } catch (e) {
      return send(res, { status: 400, json: { message: (e as Error).message } });
    }
    const method = req.method ?? 'GET';
    const answer = handleAdmin({ shop, faults, requests, reset }, method, segments, queryOf(url), body);
    if (method !== 'GET') saveShop();
    send(res, answer);
  }

  function serveStatic(req: IncomingMessage, res: ServerResponse, url: URL): void {
    if (!staticRoot || (req.method !== 'GET' && req.method !== 'HEAD')) {
      return send(res, { status: 404, json: { message: 'not found' } });
    }
    let file = resolve(join(staticRoot, decodeURIComponent(url.pathname)));
    if (file !== staticRoot && !file.startsWith(staticRoot + sep)) return send(res, { status: 404, json: { message: 'not found' } });
    if (!existsSync(file) || statSync(file).isDirectory()) {
      file = extname(url.pathname) === '' ? join(staticRoot, 'index.html') : '';
      if (!file || !existsSync(file)) return send(res, { status: 404, json: { message: 'not found' } });
    }
    res.writeHead(200, { 'content-type': MIME[extname(file)] ?? 'application/octet-stream', 'cache-control': 'no-store' });
    if (req.method === 'HEAD') return void res.end();
    createReadStream(file).pipe(res);
  }

  async function route(req: IncomingMessage, res: ServerResponse): Promise<void> {
    const rawTarget = req.url ?? '/';
    const rawPath = rawTarget.split('?')[0] ?? '/';
    const url = new URL(rawTarget, 'http://stand-in');
    if (req.method === 'OPTIONS') {
      res.writeHead(204, CORS_HEADERS);
      return void res.end();
    }
    if (rawPath.startsWith(DEVICE_API_PREFIX)) return deviceApi(req, res, url, rawPath);
    if (rawPath === '/admin' || rawPath.startsWith('/admin/')) return admin(req, res, url, rawPath === '/admin' ? '/admin/' : rawPath);
    serveStatic(req, res, url);
  }

  const handler = (req: IncomingMessage, res: ServerResponse) => {
    route(req, res).catch((e) => {
      process.stderr.write(`[stand-in] ${req.method} ${req.url} failed: ${(e as Error).stack ?? e}\n`);
      send(res, { status: 500, json: { message: 'خطای داخلی سرور آزمایشی.' } });
    });
  };

  const tls = options.https === true ? makeSelfSignedCert() : options.https || null;
  const server: Server = tls ? createHttpsServer({ key: tls.key, cert: tls.cert }, handler) : createServer(handler);
  const host = options.host ?? '127.0.0.1';
  await new Promise<void>((ok, fail) => {
    server.once('error', fail);
    server.listen(options.port ?? 0, host, () => ok());
  });
  const port = (server.address() as AddressInfo).port;
  const urlHost = host.includes(':') ? `[${host}]` : host;

  return {
    url: `${tls ? 'https' : 'http'}://${urlHost}:${port}`,
    port,
    certPem: tls ? tls.cert : null,
    shop,
    faults,
    requests,
    shopFile,
    reset: (seed) => {
      reset(seed);
      faults.clear();
      requests.clear();
      saveShop();
    },
    stop: () =>
      new Promise<void>((ok) => {
        for (const t of timers) clearTimeout(t);
        for (const res of hanging) res.destroy();
        server.close(() => {
          lock?.release();
          ok();
        });
        server.closeAllConnections();
      }),
  };
}
