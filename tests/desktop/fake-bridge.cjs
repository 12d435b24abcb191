// A stand-in for the card-reader bridge program, for desktop tests. The harness copies it to
// pos-bridge/SormelinPosBridge beside a copy of the host, with a first line that runs it with Node.
//
// It reads the whole request from standard input, appends it as one line to requests.log in its
// folder, writes its process id to bridge.pid, and answers as scenario.json there says:
//   { "sale": "approved" | "declined" | "notSent" | "bannerThenExit" | "sleepThenApproved"
//             | "holdThenApproved",
//     "sleepMs": 30000, "probe": "approved" | "notSent" }
// "holdThenApproved" approves once a file named "go" appears in its folder (the test's release).
// Without a scenario file a sale is approved and a probe is not.
const { appendFileSync, existsSync, readFileSync, renameSync, writeFileSync } = require('node:fs');
const { join } = require('node:path');

const folder = __dirname;

function scenario() {
  try {
    return JSON.parse(readFileSync(join(folder, 'scenario.json'), 'utf8'));
  } catch {
    return {};
  }
}

function reply(answer) {
  process.stdout.write(`${JSON.stringify(answer)}\n`);
}

function approval(request, number) {
  return {
    outcome: 'approved',
    referenceNumber: `REF${number}`,
    terminalId: 'FAKE-T1',
    traceNumber: `TR${number}`,
    paidAmount: String(request?.request?.amount ?? ''),
  };
}

function answer(text) {
  let request = null;
  try {
    request = JSON.parse(text);
  } catch {
    // An unreadable request is still logged; it gets the scenario's answer.
  }
  const plan = scenario();
  const number = readFileSync(join(folder, 'requests.log'), 'utf8').split('\n').filter(Boolean).length;
  if (request?.command === 'probe') {
    reply(plan.probe === 'approved' ? { outcome: 'approved' } : { outcome: 'notSent', message: 'fake bridge: no terminal' });
    return;
  }
  switch (plan.sale ?? 'approved') {
    case 'declined':
      reply({ outcome: 'declined', message: 'کارت از طرف بانک رد شد' });
      return;
    case 'notSent':
      reply({ outcome: 'notSent', message: 'کارتخوان در دسترس نیست' });
      return;
    case 'bannerThenExit':
      process.stdout.write('Fake card bridge 1.0 ready\n');
      return;
    case 'sleepThenApproved':
      setTimeout(() => reply(approval(request, number)), plan.sleepMs ?? 30_000);
      return;
    case 'holdThenApproved': {
      const held = setInterval(() => {
        if (!existsSync(join(folder, 'go'))) return;
        clearInterval(held);
        reply(approval(request, number));
      }, 20);
      return;
    }
    default:
      reply(approval(request, number));
  }
}

const chunks = [];
process.stdin.on('data', (chunk) => chunks.push(chunk));
process.stdin.on('end', () => {
  const text = Buffer.concat(chunks).toString('utf8');
  appendFileSync(join(folder, 'requests.log'), `${text}\n`);
  // Written whole or not at all: a test reads it while bridges come and go.
  writeFileSync(join(folder, `bridge.pid.${process.pid}`), String(process.pid));
  renameSync(join(folder, `bridge.pid.${process.pid}`), join(folder, 'bridge.pid'));
  answer(text);
});
