// Stand-in for the operator session, the section rules, the route guards and the manager approval
// until the access area provides them under the same names. Nobody can sign in through it, and
// every approval is refused.
import { Component, Injectable, inject, signal } from '@angular/core';
import { Router, UrlTree } from '@angular/router';

import type { Dastgah, Karbar } from '../../store';
import { DeviceSessionService } from '../../sync';

export type Bakhsh = 'forosh' | 'daryaftPardakht' | 'sefaresh' | 'ghabz';

const SECTION_ORDER: readonly Bakhsh[] = ['forosh', 'daryaftPardakht', 'sefaresh', 'ghabz'];
const SECTION_HOME: Readonly<Record<Bakhsh, string>> = {
  forosh: '/sale',
  daryaftPardakht: '/hazine',
  sefaresh: '/sefaresh',
  ghabz: '/ghabz',
};
const ROLE_SECTIONS = new Map<string, readonly Bakhsh[]>([
  ['sandoghdar', ['forosh', 'daryaftPardakht']],
  ['sarshift', ['forosh', 'daryaftPardakht']],
  ['bazaryab', ['forosh', 'sefaresh', 'daryaftPardakht']],
  ['anbardar', ['ghabz']],
  ['modir', SECTION_ORDER],
  ['malek', SECTION_ORDER],
]);

export function allowedSections(
  karbar: { naghsh?: string | null } | null | undefined,
  dastgah: Pick<Dastgah, 'bakhshha'> | null | undefined,
): Bakhsh[] {
  if (!karbar) return [];
  const granted = ROLE_SECTIONS.get(karbar.naghsh ?? 'sandoghdar') ?? [];
  const enabled: readonly string[] = Array.isArray(dastgah?.bakhshha) ? dastgah.bakhshha : SECTION_ORDER;
  return SECTION_ORDER.filter((s) => granted.includes(s) && enabled.includes(s));
}

export function firstSectionPath(sections: readonly string[]): string | null {
  const first = SECTION_ORDER.find((s) => sections.includes(s));
  return first ? SECTION_HOME[first] : null;
}

@Injectable({ providedIn: 'root' })
export class OperatorSessionService {
  private readonly operatorState = signal<Karbar | null>(null);
  private readonly lockedState = signal(true);
  readonly operator = this.operatorState.asReadonly();
  readonly locked = this.lockedState.asReadonly();

  async init(): Promise<void> {}

  async login(karbar: Karbar): Promise<void> {
    this.operatorState.set(karbar);
    this.lockedState.set(false);
  }

  lock(): void {
    this.lockedState.set(true);
  }

  async logout(): Promise<void> {
    this.operatorState.set(null);
    this.lockedState.set(true);
  }
}

type Guard = () => boolean | UrlTree;

export const activatedGuard: Guard = () =>
  inject(DeviceSessionService).isActivated() || inject(Router).parseUrl('/activation');

export const operatorGuard: Guard = () => {
  const operatorSession = inject(OperatorSessionService);
  return (!!operatorSession.operator() && !operatorSession.locked()) || inject(Router).parseUrl('/login');
};

export function sectionGuard(...sections: Bakhsh[]): Guard {
  return () => {
    const operatorSession = inject(OperatorSessionService);
    const router = inject(Router);
    const allowed = allowedSections(operatorSession.operator(), inject(DeviceSessionService).dastgah());
    if (sections.some((s) => allowed.includes(s))) return true;
    const home = firstSectionPath(allowed);
    if (home) return router.parseUrl(home);
    void operatorSession.logout();
    return router.parseUrl('/login');
  };
}

@Injectable({ providedIn: 'root' })
export class ManagerApprovalService {
  async requireApproval(_reason: string): Promise<Karbar | null> {
    return null;
  }
}

@Component({ selector: 'app-manager-approval-dialog', template: '' })
export class ManagerApprovalDialogComponent {}
