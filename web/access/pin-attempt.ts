import type { Karbar } from '../store';
import type { PinLockout } from './pin-lockout';
import { verifyPin, type PinCheck } from './verify-pin';

/** The outcome of one PIN typed for an operator. */
export type PinAttempt =
  /** A lock-out is in force: the PIN was not checked. */
  | { kind: 'locked'; secondsLeft: number }
  /** The stored hash is of a scheme the device cannot check; nothing was counted. */
  | { kind: 'legacy' }
  /** Wrong, and counted; 0 attempts left means a lock-out has just begun. */
  | { kind: 'wrong'; attemptsLeft: number }
  /** Right; the count stays until the caller clears it, once the PIN has opened something. */
  | { kind: 'ok' };

export type PinVerifier = (pinSalt: string | null | undefined, pin: string, pinHash: string | null | undefined) => Promise<PinCheck>;

/**
 * One PIN attempt under the device-wide lock-out, for every screen that takes a PIN: nothing is
 * checked while locked and a wrong PIN is counted. A right PIN clears nothing by itself: one that
 * opens nothing (an operator without a section) must not wipe the count others ran up. Rejects
 * only when the derivation itself fails, counting nothing.
 */
export async function attemptPin(
  lockout: Pick<PinLockout, 'secondsLeft' | 'registerWrong'>,
  karbar: Pick<Karbar, 'pinSalt' | 'pinHash'>,
  pin: string,
  verify: PinVerifier = verifyPin,
): Promise<PinAttempt> {
  const secondsLeft = lockout.secondsLeft();
  if (secondsLeft > 0) return { kind: 'locked', secondsLeft };
  const check = await verify(karbar.pinSalt, pin, karbar.pinHash);
  if (check.legacyHash) return { kind: 'legacy' };
  if (!check.ok) return { kind: 'wrong', attemptsLeft: lockout.registerWrong() };
  return { kind: 'ok' };
}
