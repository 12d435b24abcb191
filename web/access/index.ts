export * from './sections';
export * from './operator-session.service';
export { IdleLockHold } from './idle-lock-hold';
export * from './guards';
export * from './verify-pin';
export * from './pin-input';
export * from './pin-lockout';
export * from './manager-approval.service';
export { ManagerApprovalDialogComponent } from './manager-approval-dialog';
