// The desktop tests' fake of the card-reader bridge program. The harness places a program at
// pos-bridge/SormelinPosBridge beside a copy of the host that runs this file; its folder is that
// program's.
//
// It reads the whole request from standard input, appends it as one line to requests.log in its
// folder, writes its process id to bridge.pid, and answers as scenario.json there says:
//   { "sale": "approved" | "declined" | "notSent" | "bannerThenExit" | "sleepThenApproved"
//             | "holdThenApproved",
//     "sleepMs": 30000, "probe": "approved" | "notSent" }
// "holdThenApproved" approves once a file named "go" appears in its folder (the test's release).
// Without a scenario file a sale is approved and a probe is not.
const { appendFileSync, existsSync, readFileSync, renameSync, writeFileSync } = require('node:fs');
const { dirname, join } = require('node:path');

const { approval: approvalOf, readRequest, reply } = require('../../tools/stand-in-bridge/exchange.cjs');

const folder = dirname(require.main.filename);

function scenario() {
  try {
    return JSON.parse(readFileSync(join(folder, 'scenario.json'), 'utf8'));
  } catch {
    return {};
  }
}

function approval(request, number) {
  return approvalOf(request, { terminalId: 'FAKE-T1', referenceNumber: `REF${number}`, traceNumber: `TR${number}` });
}

// An unreadable request is still logged; it gets the scenario's answer.
function answer(request) {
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

readRequest((text, request) => {
  appendFileSync(join(folder, 'requests.log'), `${text}\n`);
  // Written whole or not at all: a test reads it while bridges come and go.
  writeFileSync(join(folder, `bridge.pid.${process.pid}`), String(process.pid));
  renameSync(join(folder, `bridge.pid.${process.pid}`), join(folder, 'bridge.pid'));
  answer(request);
});
