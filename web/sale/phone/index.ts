export { PhoneService } from './phone.service';
export { OverlayBackStack, type OverlayRelease, type OverlayReleaseOptions } from './overlay-back-stack';
export { closeOnBack } from './close-on-back';
export { OVERLAY_HISTORY_HOST, PHONE_QUERY, type OverlayHistoryHost, type PhoneMediaQuery } from './phone-globals';
