import { inject } from '@angular/core';
import { Router, UrlTree } from '@angular/router';

import { DeviceSessionService } from '../sync';
import { OperatorSessionService } from './operator-session.service';
import { allowedSections, firstSectionPath, type Bakhsh } from './sections';

// The guards read no route arguments, so each fits canActivate, canActivateChild and canMatch.
type Guard = () => boolean | UrlTree;

/** Enters only on an enrolled device (device token and server address); else "/activation". */
export const activatedGuard: Guard = () => {
  const session = inject(DeviceSessionService);
  const router = inject(Router);
  return session.isActivated() || router.parseUrl('/activation');
};

/** Enters only with an operator signed in and the register unlocked; else "/login". */
export const operatorGuard: Guard = () => {
  const operatorSession = inject(OperatorSessionService);
  const router = inject(Router);
  return (!!operatorSession.operator() && !operatorSession.locked()) || router.parseUrl('/login');
};

/**
 * Enters when the operator may use one of the sections on this device. Otherwise goes to the home
 * of the operator's first allowed section; an operator with none is signed out and sent to "/login".
 */
export function sectionGuard(...sections: Bakhsh[]): Guard {
  return () => {
    const operatorSession = inject(OperatorSessionService);
    const device = inject(DeviceSessionService);
    const router = inject(Router);
    const allowed = allowedSections(operatorSession.operator(), device.dastgah());
    if (sections.some((section) => allowed.includes(section))) return true;
    const home = firstSectionPath(allowed);
    if (home) return router.parseUrl(home);
    operatorSession.logout().catch((error: unknown) => console.warn('[access] sign-out failed', error));
    return router.parseUrl('/login');
  };
}
