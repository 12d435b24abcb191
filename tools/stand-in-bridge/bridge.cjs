// A stand-in for the card terminal vendor's bridge program, so that `make run` can take card
// payments without a terminal: no card is read and no money moves. The host starts it for each
// card request (the exchange is in exchange.cjs):
// - a probe finds the terminal reachable;
// - a sale is approved for its whole amount after a short wait, as if the customer paid;
// - for the simulator provider the sale follows the simulator scenario the register sends with it:
//   "SuccessfulPayment" is approved that way, a scenario it does not know is not sent.
// With STAND_IN_BRIDGE_LOG set (the register hands its environment on), each request is appended
// to that file as one line, so that a run can be checked for the charges it made.
const { appendFileSync } = require('node:fs');

const { approval, readRequest, reply } = require('./exchange.cjs');

const SIMULATOR_PROVIDER = 6;
const SCENARIOS = { SuccessfulPayment: 'approved' };
const WAIT_MS = 1500;
const TERMINAL_ID = 'STAND-IN';

const notSent = (message) => ({ outcome: 'notSent', message });

/** A whole number of rials above zero, given as a number or as digits; else null. */
function amountOf(request) {
  const amount = request?.request?.amount;
  if (typeof amount === 'number') return Number.isSafeInteger(amount) && amount > 0 ? amount : null;
  return typeof amount === 'string' && /^[1-9][0-9]{0,15}$/.test(amount) ? Number(amount) : null;
}

/** How the sale ends: "approved", or the reply that refuses it. */
function saleVerdict(request) {
  if (amountOf(request) === null) return notSent('مبلغ پرداخت نامعتبر است.');
  const settings = request.settings ?? {};
  if (settings.provider !== SIMULATOR_PROVIDER) return 'approved';
  const scenario = settings.simulatorScenario;
  return SCENARIOS[scenario] ?? notSent(`سناریوی «${String(scenario)}» در شبیه‌ساز کارتخوان تعریف نشده است.`);
}

readRequest((text, request) => {
  if (process.env.STAND_IN_BRIDGE_LOG) appendFileSync(process.env.STAND_IN_BRIDGE_LOG, `${text.replace(/\n/g, ' ')}\n`);
  if (request?.command === 'probe') return reply({ outcome: 'approved' });
  if (request?.command !== 'sale') return reply(notSent('درخواست نامعتبری به برنامهٔ کارتخوان رسید.'));
  const verdict = saleVerdict(request);
  if (verdict !== 'approved') return reply(verdict);
  setTimeout(() => {
    // The time in milliseconds never repeats from one charge to the next, as a terminal's
    // reference must not.
    const stamp = String(Date.now());
    reply(approval(request, { terminalId: TERMINAL_ID, referenceNumber: stamp.slice(-12), traceNumber: stamp.slice(-6) }));
  }, WAIT_MS);
});
