// A bridge program's side of its exchange with the register's host: the request is the whole of
// standard input, ended when the host closes it; the reply is one JSON object on one line of
// standard output, after which the program ends.

/** Reads the request to its end and hands over its text and, when it is JSON, its value (else null). */
function readRequest(onRequest) {
  const chunks = [];
  process.stdin.on('data', (chunk) => chunks.push(chunk));
  process.stdin.on('end', () => {
    const text = Buffer.concat(chunks).toString('utf8');
    let request = null;
    try {
      request = JSON.parse(text);
    } catch {
      // An unreadable request is answered all the same; the caller decides how.
    }
    onRequest(text, request);
  });
}

function reply(answer) {
  process.stdout.write(`${JSON.stringify(answer)}\n`);
}

/** An approved charge of the sale request's whole amount. */
function approval(request, { terminalId, referenceNumber, traceNumber }) {
  return {
    outcome: 'approved',
    referenceNumber,
    terminalId,
    traceNumber,
    paidAmount: String(request?.request?.amount ?? ''),
  };
}

module.exports = { readRequest, reply, approval };
