import { InjectionToken } from '@angular/core';

import { isDesktopShell, sleptSinceBoot } from '../host-bridge/host-bridge';

/**
 * Milliseconds the machine has slept since it booted, as the host reads them off the system's
 * clocks. The figure only grows; what it grew by between two readings is the time slept between
 * them, whatever the date and time did meanwhile. Rejects where the host cannot tell.
 */
export type SleptTime = () => Promise<number>;

/** The host's reading of the time slept; null in a browser, where nothing can tell it. */
export const SLEPT_TIME = new InjectionToken<SleptTime | null>('SLEPT_TIME', {
  providedIn: 'root',
  factory: () => (isDesktopShell ? sleptSinceBoot : null),
});
