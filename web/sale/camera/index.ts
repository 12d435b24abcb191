export { CameraScanButtonComponent } from './camera-scan-button';
export { CameraScannerComponent } from './camera-scanner';
export { CAMERA_PLATFORM, CAMERA_SCAN_OFFERED, cameraScanOffered, type CameraPlatform } from './camera-platform';
export { FEEDBACK_PLATFORM, ScanFeedback, type FeedbackPlatform } from './scan-feedback';
export { SCAN_HANDLER_FAILED, type ScanHandler, type ScanResult } from './scan-result';
