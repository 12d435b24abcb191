// The services and widgets of other areas that the frame uses, in one place. Lines that still name a
// stand-in are switched to the real area once it exists.
export {
  OperatorSessionService,
  ManagerApprovalService,
  ManagerApprovalDialogComponent,
  activatedGuard,
  operatorGuard,
  sectionGuard,
  allowedSections,
  type Bakhsh,
} from '../access';
export { WARMUP_CODE, type WarmupCode } from '../access/login/warmup-code';
export { POS_PRINTER, ReceiptPrinter, DesktopReceiptPrinter, ReceiptPromptComponent } from '../print';
export { ShiftService } from '../shift';
// The update check and its banner lie below sync, whose access shell shows the same banner.
export { DesktopUpdateService } from '../updates/desktop-update.service';
export { DesktopUpdateBannerComponent } from '../updates/desktop-update-banner';
