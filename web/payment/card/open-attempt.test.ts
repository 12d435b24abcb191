import { hostWordOf, openAttemptStep, type HostWord, type OpenAttemptStep, type OpenStatus, type PageHold } from './open-attempt';

describe('openAttemptStep', () => {
  const everyHost: HostWord[] = ['unasked', 'running', 'answered', 'unknown', 'unreachable'];
  const everyStatus: OpenStatus[] = ['pending', 'uncertain'];

  // What the page itself has of the attempt decides first, whatever its status and the host say.
  it.each<[PageHold, OpenAttemptStep]>([
    ['charging', 'wait'],
    ['following', 'wait'],
    ['unwritten', 'writeAgain'],
  ])('the page %s it: %s', (page, step) => {
    for (const status of everyStatus) {
      for (const host of everyHost) expect(openAttemptStep({ status, page, host })).toBe(step);
    }
  });

  it.each<[OpenStatus, HostWord, OpenAttemptStep]>([
    ['pending', 'unasked', 'askHost'],
    ['uncertain', 'unasked', 'askHost'],
    ['pending', 'running', 'follow'],
    ['uncertain', 'running', 'follow'],
    ['pending', 'answered', 'takeAnswer'],
    ['uncertain', 'answered', 'takeAnswer'],
    ['pending', 'unknown', 'markUncertain'],
    ['pending', 'unreachable', 'markUncertain'],
    ['uncertain', 'unknown', 'askOperator'],
    ['uncertain', 'unreachable', 'askOperator'],
  ])('nothing on the page, %s, the host %s: %s', (status, host, step) => {
    expect(openAttemptStep({ status, page: 'nothing', host })).toBe(step);
  });
});

describe('hostWordOf', () => {
  const kept = { outcome: 'idle' as const, orderId: null, answers: [{ orderId: 'A', answer: { outcome: 'approved' } }] };

  it.each<[string, Parameters<typeof hostWordOf>[0], string, HostWord]>([
    ['a host that could not be asked', null, 'A', 'unreachable'],
    ['an answer kept', kept, 'A', 'answered'],
    ['an answer kept while it runs another', { ...kept, outcome: 'running', orderId: 'B' }, 'A', 'answered'],
    ['the sale it runs', { ...kept, outcome: 'running', orderId: 'B' }, 'B', 'running'],
    ['another attempt', kept, 'C', 'unknown'],
  ])('%s', (_name, state, orderId, word) => {
    expect(hostWordOf(state, orderId)).toBe(word);
  });
});
