import { TestBed } from '@angular/core/testing';

import type { Karbar } from '../store';
import { ManagerApprovalService } from './manager-approval.service';

const manager = { id: '5', name: 'مدیر', naghsh: 'modir', faal: true } as Karbar;

describe('ManagerApprovalService', () => {
  it('holds one request; a second one is refused at once and leaves the first open', async () => {
    const approval = TestBed.inject(ManagerApprovalService);
    const first = approval.requireApproval('ابطال فاکتور');
    expect(approval.pending()?.reason).toBe('ابطال فاکتور');
    expect(await approval.requireApproval('باز کردن کشو')).toBeNull();
    expect(approval.pending()?.reason).toBe('ابطال فاکتور');
    approval.settle(manager);
    expect(await first).toBe(manager);
    expect(approval.pending()).toBeNull();
  });

  it('settle closes the request before the caller goes on, so the caller may ask again at once', async () => {
    const approval = TestBed.inject(ManagerApprovalService);
    const next = approval.requireApproval('a').then(() => approval.requireApproval('b'));
    approval.settle(null);
    await Promise.resolve();
    await Promise.resolve();
    expect(approval.pending()?.reason).toBe('b');
    approval.settle(manager);
    expect(await next).toBe(manager);
  });

  it('settle without an open request does nothing', () => {
    const approval = TestBed.inject(ManagerApprovalService);
    expect(() => approval.settle(manager)).not.toThrow();
    expect(approval.pending()).toBeNull();
  });
});
