import { Injectable, inject, signal } from '@angular/core';

import { PHONE_QUERY } from './phone-globals';

/** Whether the interface runs on a phone-sized screen; follows the screen as it changes. */
@Injectable({ providedIn: 'root' })
export class PhoneService {
  private readonly phone = signal(false);
  readonly isPhone = this.phone.asReadonly();

  constructor() {
    const query = inject(PHONE_QUERY);
    if (!query) return;
    this.phone.set(query.matches);
    query.addEventListener('change', (event) => this.phone.set(event.matches));
  }
}
