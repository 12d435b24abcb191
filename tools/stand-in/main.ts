// Command line: starts the stand-in server and prints where it listens.
//   npx tsx tools/stand-in/main.ts [--port N] [--host ADDR] [--https] [--empty] [--static DIR]
//                                  [--json] [--log] [--state FILE] [--end-with-stdin]
// With --json the first line of standard output is one JSON object (url, port, certPem, devices,
// operators) for a parent process to read; otherwise a readable summary with the demo codes and PINs.
// With --state the shop (devices, tokens, documents) is kept in FILE from one run to the next.
// With --end-with-stdin the server stops once its standard input ends: a parent that holds the
// other end of that pipe takes the server with it however it ends, a kill that no trap sees too.
import { DEMO_DEVICES, DEMO_OPERATORS, demoSummary } from './demo-shop';
import { startStandIn } from './server';
import { formatActivationCode } from './shop-state';

function parseArgs(argv: string[]) {
  const opts = { port: 0, host: '127.0.0.1', https: false, empty: false, staticDir: undefined as string | undefined, json: false, log: false, state: undefined as string | undefined, endWithStdin: false };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const value = () => {
      const v = argv[++i];
      if (v === undefined) throw new Error(`${a} needs a value`);
      return v;
    };
    if (a === '--port') opts.port = Number(value());
    else if (a === '--host') opts.host = value();
    else if (a === '--https') opts.https = true;
    else if (a === '--empty') opts.empty = true;
    else if (a === '--static') opts.staticDir = value();
    else if (a === '--json') opts.json = true;
    else if (a === '--log') opts.log = true;
    else if (a === '--state') opts.state = value();
    else if (a === '--end-with-stdin') opts.endWithStdin = true;
    else throw new Error(`unknown option ${a}`);
  }
  if (!Number.isInteger(opts.port) || opts.port < 0 || opts.port > 65535) throw new Error('--port must be 0..65535');
  return opts;
}

async function main(): Promise<void> {
  const opts = parseArgs(process.argv.slice(2));
  const standIn = await startStandIn({
    port: opts.port,
    host: opts.host,
    https: opts.https,
    seed: opts.empty ? 'empty' : 'demo',
    staticDir: opts.staticDir,
    logRequests: opts.log,
    stateFile: opts.state,
  });
  const shopFile = standIn.shopFile;
  if (shopFile?.outcome.read === 'unreadable') {
    process.stderr.write(`stand-in: the saved shop could not be read (${shopFile.outcome.reason}); it is kept as ${shopFile.outcome.keptAs} and a new shop starts\n`);
  }
  if (opts.json) {
    const info = {
      url: standIn.url,
      port: standIn.port,
      certPem: standIn.certPem,
      devices: opts.empty ? [] : Object.values(DEMO_DEVICES).map((d) => ({ ...d, code: formatActivationCode(d.code) })),
      operators: opts.empty ? [] : DEMO_OPERATORS.map(({ id, name, naghsh, pin, faal }) => ({ id, name, naghsh, pin, faal })),
    };
    process.stdout.write(JSON.stringify(info) + '\n');
  } else {
    process.stdout.write(`Stand-in server listening on ${standIn.url}\n`);
    process.stdout.write(`Server address for the register: ${standIn.url}\n`);
    if (!opts.empty) process.stdout.write(demoSummary() + '\n');
    if (shopFile) {
      const how = shopFile.outcome.read === 'restored' ? 'as the last run left it' : 'new';
      process.stdout.write(`Shop (${how}) kept in ${shopFile.path}\n`);
    }
    process.stdout.write(`Admin: ${standIn.url}/admin\n`);
  }
  let stopping = false;
  const stop = () => {
    if (stopping) return;
    stopping = true;
    standIn.stop().then(() => process.exit(0));
    setTimeout(() => process.exit(0), 2000).unref();
  };
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
  if (opts.endWithStdin) {
    process.stdin.once('end', stop);
    process.stdin.once('error', stop);
    process.stdin.resume();
  }
}

main().catch((e) => {
  process.stderr.write(`stand-in: ${(e as Error).message}\n`);
  process.exit(2);
});
