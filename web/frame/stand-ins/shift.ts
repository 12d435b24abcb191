// Stand-in for the shift service until the shift area provides it: nobody has an open shift.
import { Injectable, signal } from '@angular/core';

import type { Shift } from '../../store';

@Injectable({ providedIn: 'root' })
export class ShiftService {
  readonly currentShift = signal<Shift | null>(null).asReadonly();
}
