export { CameraScanButtonComponent } from './camera-scan-button';
export { CameraScannerComponent } from './camera-scanner';
export { browserCameraPlatform, cameraScanOffered, type CameraPlatform } from './browser-camera';
export { CAMERA_PLATFORM, CAMERA_SCAN_OFFERED } from './camera-platform';
export { CameraSession, type CameraSessionEvents, type CameraSessionOptions } from './camera-session';
export { FEEDBACK_PLATFORM, ScanFeedback, type FeedbackPlatform } from './scan-feedback';
export { SCAN_HANDLER_FAILED, type ScanHandler, type ScanResult } from './scan-result';
