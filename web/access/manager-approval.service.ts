import { Injectable, Signal, signal } from '@angular/core';

import type { Karbar } from '../store';

/** The open approval request: the reason shown to the approver. A new object for every request. */
export interface ApprovalRequest {
  readonly reason: string;
}

interface OpenRequest extends ApprovalRequest {
  readonly complete: (approver: Karbar | null) => void;
}

/**
 * The broker between an operation that needs a manager and the approval dialog. One request at a
 * time: a second one while the first is open is refused at once.
 */
@Injectable({ providedIn: 'root' })
export class ManagerApprovalService {
  private readonly pendingState = signal<OpenRequest | null>(null);

  /** The open request, null when none is open. */
  readonly pending: Signal<ApprovalRequest | null> = this.pendingState.asReadonly();

  /**
   * Asks for a manager's approval with a Persian reason. Resolves with the approving manager, or
   * with null when the request was cancelled, or at once with null when another one is open.
   */
  requireApproval(reason: string): Promise<Karbar | null> {
    if (this.pendingState()) return Promise.resolve(null);
    return new Promise((resolve) => this.pendingState.set({ reason, complete: resolve }));
  }

  /** Closes the open request with the approver or null; does nothing when none is open. */
  settle(approver: Karbar | null): void {
    const open = this.pendingState();
    if (!open) return;
    this.pendingState.set(null);
    open.complete(approver);
  }
}
