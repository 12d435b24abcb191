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
export { POS_PRINTER, ReceiptPrinter, DesktopReceiptPrinter, ReceiptPromptComponent } from '../print';
export { ShiftService } from '../shift';
// The access shell (in sync) takes the banner straight from the update area; keep that area free of
// sync and access imports so it can stay below them.
export { DesktopUpdateService } from './updates/desktop-update.service';
export { DesktopUpdateBannerComponent } from './updates/desktop-update-banner';
