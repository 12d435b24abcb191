/// <reference types="node" />
// The balance refresh against the stand-in server: what it stores, and that a failure changes nothing.
import { TestBed } from '@angular/core/testing';

import { StandIn, startStandIn } from '../../../tools/stand-in/server';
import type { FaultRule } from '../../../tools/stand-in/faults';
import { CustomerMandeService } from './customer-mande.service';
import { CustomerBed, OLD_PULL, makeCustomerBed, seedDemoParties } from './testing/customer-bed';

describe('CustomerMandeService.refreshOnline against the stand-in server', () => {
  let srv: StandIn;
  let bed: CustomerBed;
  let service: CustomerMandeService;

  beforeAll(async () => {
    srv = await startStandIn();
  });
  afterAll(async () => {
    await srv.stop();
  });
  beforeEach(async () => {
    // The usual time limit: a loaded machine can take a while to answer; the case of a server that
    // never answers shortens it for itself.
    bed = await makeCustomerBed({ srv });
    service = TestBed.inject(CustomerMandeService);
    await seedDemoParties(bed.store);
  });
  afterEach(async () => {
    // A set-up that failed leaves no bed; throwing here would keep the test module alive into the next file.
    await bed?.dispose();
  });

  const etebarCalls = () => srv.requests.list().filter((r) => r.path.endsWith('/etebar'));

  it('stores the server\'s balance with the cut-off now and the changed limit', async () => {
    // The server says 1,900,000 with a limit of 2,000,000; the device had 0 and 1,000,000.
    const party = (await bed.store.getCustomer('103'))!;
    await bed.store.saveLocalCustomer({ ...party, saghfEtebar: '1000000' });
    const before = new Date().toISOString();
    await service.refreshOnline('103');

    const stored = (await bed.store.getCustomerMande('103'))!;
    expect(String(stored.mande)).toBe('1900000');
    expect(stored.pulledAt).toBe(stored.updatedAt);
    expect(stored.pulledAt >= before).toBe(true);
    expect((await bed.store.getCustomer('103'))!.saghfEtebar).toBe('2000000');
    expect(await service.compute('103', null)).toEqual({ mande: 1_900_000, asOf: stored.pulledAt, saghf: 2_000_000, overLimit: false });
  });

  it('rewrites the party only when the limit differs: missing and null are one, so are text and number', async () => {
    const write = vi.spyOn(bed.store, 'saveLocalCustomer');
    const p102 = (await bed.store.getCustomer('102'))!;
    const p103 = (await bed.store.getCustomer('103'))!;
    const { saghfEtebar: _, ...withoutLimit } = p102;
    await bed.store.saveLocalCustomer(withoutLimit as never);
    await bed.store.saveLocalCustomer({ ...p103, saghfEtebar: 2_000_000 as never });
    write.mockClear();

    await service.refreshOnline('102');
    await service.refreshOnline('103');
    expect(write).not.toHaveBeenCalled();
    expect(etebarCalls()).toHaveLength(2);
  });

  const failures: [string, FaultRule][] = [
    ['a server error', { status: 500, body: { message: 'خطای سرور' } }],
    ['no answer within the time limit', { hang: true }],
    ['a closed connection', { drop: true }],
    ['an answer without a balance', { status: 200, body: { saghf: '5' } }],
    ['a balance that is not a number', { status: 200, body: { mande: 'abc', saghf: null } }],
  ];
  it.each(failures)('keeps the earlier figures on %s, without throwing', async (_, fault) => {
    if (fault.hang) bed.limits.requestMs = 300;
    srv.faults.add({ path: 'customer/*/etebar', ...fault });
    await expect(service.refreshOnline('103')).resolves.toBeUndefined();
    expect(await bed.store.getCustomerMande('103')).toMatchObject({ mande: '0', pulledAt: OLD_PULL });
    expect((await bed.store.getCustomer('103'))!.saghfEtebar).toBe('2000000');
  });

  it('asks nothing offline or without a server id', async () => {
    bed.online.set(false);
    await service.refreshOnline('103');
    bed.online.set(true);
    await service.refreshOnline(null);
    await service.refreshOnline('');
    expect(etebarCalls()).toEqual([]);
  });

  it('a failed write is swallowed as well', async () => {
    vi.spyOn(bed.store, 'putCustomerMande').mockRejectedValue(new Error('quota'));
    await expect(service.refreshOnline('103')).resolves.toBeUndefined();
  });
});
