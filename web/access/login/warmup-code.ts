import { InjectionToken } from '@angular/core';

/** The code that the first screens after a sign-in need: the signed-in shell and the sale screen. */
export interface WarmupCode {
  shell(): Promise<unknown>;
  sale(): Promise<unknown>;
}

/**
 * How the sign-in's warm-up loads that code. The frame, which owns the routes, provides the loaders
 * its routes use, so the warm-up fetches exactly the chunks the first navigation needs without this
 * area importing the pages above it.
 */
export const WARMUP_CODE = new InjectionToken<WarmupCode>('WARMUP_CODE');
