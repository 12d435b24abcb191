import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';

import { PHONE_QUERY, type PhoneMediaQuery } from './phone-globals';
import { PhoneService } from './phone.service';

describe('PhoneService', () => {
  class FakeQuery implements PhoneMediaQuery {
    listener: ((e: { matches: boolean }) => void) | null = null;
    constructor(public matches: boolean) {}
    addEventListener(_type: 'change', listener: (e: { matches: boolean }) => void): void {
      this.listener = listener;
    }
  }

  it('takes the query when created and follows its changes', () => {
    const query = new FakeQuery(true);
    TestBed.configureTestingModule({ providers: [{ provide: PHONE_QUERY, useValue: query }] });
    const phone = TestBed.inject(PhoneService);
    expect(phone.isPhone()).toBe(true);
    query.listener!({ matches: false });
    expect(phone.isPhone()).toBe(false);
  });

  it('stays false without media queries (as in this test environment)', () => {
    expect(typeof globalThis.matchMedia).not.toBe('function');
    expect(TestBed.inject(PhoneService).isPhone()).toBe(false);
  });
});
