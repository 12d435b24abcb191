// What the register does with a card attempt whose outcome it does not know yet. Every place that
// meets such an attempt (the page's start, a charge of its cart, a sale followed to its end) asks
// this one function, so an attempt is called uncertain only once nobody can still say what it
// came to.
import type { CardSaleState } from '../../host-bridge/host-bridge';
import type { CardTxnStatus } from '../../store';

/** An attempt no answer has been stored for: written down before the terminal was asked, or in doubt. */
export type OpenStatus = Extract<CardTxnStatus, 'pending' | 'uncertain'>;

/**
 * What this page has of the attempt: its own charge asking the terminal now, a sale of the host it
 * follows, the terminal's answer it could not write down yet, or nothing.
 */
export type PageHold = 'charging' | 'following' | 'unwritten' | 'nothing';

/**
 * What the host said of the attempt: not asked yet, its bridge still runs the sale, it kept the
 * terminal's answer, it knows nothing of the attempt, or it could not be asked (no host, an older
 * host, a failed call).
 */
export type HostWord = 'unasked' | 'running' | 'answered' | 'unknown' | 'unreachable';

export interface OpenAttempt {
  status: OpenStatus;
  page: PageHold;
  host: HostWord;
}

/**
 * - `wait`: the page's own charge, or the sale it follows, stores the answer; look again after it.
 * - `writeAgain`: the answer the page holds is written first, as the charge that asked would have.
 * - `askHost`: the host may still run the sale or hold its answer.
 * - `follow`: the host's bridge still runs the sale; the page waits for its answer.
 * - `takeAnswer`: the host kept the answer; it is stored as if it had come in time.
 * - `markUncertain`: nobody can say what it came to; it is stored as uncertain for an operator.
 * - `askOperator`: stored as uncertain already; an operator decides.
 */
export type OpenAttemptStep = 'wait' | 'writeAgain' | 'askHost' | 'follow' | 'takeAnswer' | 'markUncertain' | 'askOperator';

/**
 * The next step for an open attempt. The page's own knowledge comes first, since it is the
 * freshest: an answer it holds is the terminal's, whatever the host says. Then the host, which
 * outlives the page. Only when neither can say is the attempt in doubt.
 */
export function openAttemptStep({ status, page, host }: OpenAttempt): OpenAttemptStep {
  if (page === 'charging' || page === 'following') return 'wait';
  if (page === 'unwritten') return 'writeAgain';
  switch (host) {
    case 'unasked':
      return 'askHost';
    case 'running':
      return 'follow';
    case 'answered':
      return 'takeAnswer';
    case 'unknown':
    case 'unreachable':
      return status === 'pending' ? 'markUncertain' : 'askOperator';
  }
}

/** What the host's answer about its card sales says of one attempt; null is a host that could not be asked. */
export function hostWordOf(state: CardSaleState | null, orderId: string): Exclude<HostWord, 'unasked'> {
  if (!state) return 'unreachable';
  if (state.answers.some((a) => a.orderId === orderId)) return 'answered';
  return state.outcome === 'running' && state.orderId === orderId ? 'running' : 'unknown';
}
