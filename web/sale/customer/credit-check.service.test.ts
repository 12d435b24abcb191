/// <reference types="node" />
// The credit check: what is left of the limit, from the local figures and, online, the server's.
import { TestBed } from '@angular/core/testing';

import { StandIn, startStandIn } from '../../../tools/stand-in/server';
import { makeCustomer } from '../../store/testing/fixtures';
import { CreditCheckService } from './credit-check.service';
import { CustomerBed, makeCustomerBed, seedDemoParties } from './testing/customer-bed';

const warningOf = (left: string) => `این نسیه از سقف اعتبار مشتری بیشتر است (باقیماندهٔ اعتبار: ${left} ریال).`;

describe('CreditCheckService', () => {
  let bed: CustomerBed;
  let credit: CreditCheckService;
  afterEach(async () => {
    await bed.dispose();
  });

  describe('from the local figures', () => {
    beforeEach(async () => {
      bed = await makeCustomerBed();
      bed.online.set(false);
      credit = TestBed.inject(CreditCheckService);
      const parties: [string, string | null, string][] = [
        ['limited', '1000000', '900000'],
        ['over', '1000000', '1200000'],
        ['unlimited', null, '900000'],
      ];
      for (const [id, saghfEtebar, mande] of parties) {
        await bed.store.saveLocalCustomer(makeCustomer(id, { saghfEtebar }));
        await bed.store.putCustomerMande([{ customerId: id, mande, updatedAt: '', pulledAt: '' }]);
      }
      await bed.store.saveLocalCustomer(makeCustomer('local-1', { id: null, saghfEtebar: '100' }));
    });

    const cases: [string, string | null, string | null, string, string | null][] = [
      ['more than is left', 'limited', null, '150000', warningOf('۱۰۰,۰۰۰')],
      ['exactly what is left', 'limited', null, '100000', null],
      ['a party already over its limit', 'over', null, '1', warningOf('-۲۰۰,۰۰۰')],
      ['a party without a limit', 'unlimited', null, '999999999', null],
      ['an amount of zero', 'limited', null, '0', null],
      ['an amount that does not parse', 'limited', null, 'abc', null],
      ['a negative amount', 'limited', null, '-500000', null],
      ['no party', null, null, '150000', null],
      ['a party known only on the device', null, 'local-1', '101', warningOf('۱۰۰')],
    ];
    it.each(cases)('%s', async (_, id, uuid, amount, warning) => {
      expect(await credit.check(id, uuid, amount)).toEqual({ warning, exceeds: warning !== null });
    });
  });

  describe('against the stand-in server', () => {
    let srv: StandIn;
    beforeAll(async () => {
      srv = await startStandIn();
    });
    afterAll(async () => {
      await srv.stop();
    });

    /** A bed enrolled with the server, whose credit check waits this long for it. */
    async function enrol(creditWaitMs: number): Promise<void> {
      bed = await makeCustomerBed({ srv, requestMs: 10_000, creditWaitMs });
      credit = TestBed.inject(CreditCheckService);
      // The device believes 0 is owed; the server knows 1,900,000 of a 2,000,000 limit.
      await seedDemoParties(bed.store);
    }

    it('asks the server first when online', async () => {
      await enrol(10_000);
      expect(await credit.check('103', null, '150000')).toEqual({ warning: warningOf('۱۰۰,۰۰۰'), exceeds: true });
      bed.online.set(false);
      srv.requests.clear();
      expect(await credit.check('103', null, '100000')).toEqual({ warning: null, exceeds: false });
      expect(srv.requests.list()).toEqual([]);
    });

    it('waits only so long for a slow server, then goes on with the local figures', async () => {
      await enrol(300);
      // The server holds its answer until the check has gone on without it.
      const slow = srv.faults.add({ path: 'customer/*/etebar', hold: true, times: 1 });
      expect(await credit.check('103', null, '150000')).toEqual({ warning: null, exceeds: false });
      expect((await bed.store.getCustomerMande('103'))!.mande).toBe('0');
      srv.faults.remove(slow.id);
      // The request was left to finish on its own, and its answer counts from then on.
      await vi.waitFor(async () => expect(String((await bed.store.getCustomerMande('103'))!.mande)).toBe('1900000'), {
        timeout: 30_000,
      });
      bed.online.set(false);
      expect((await credit.check('103', null, '150000')).exceeds).toBe(true);
    });
  });
});
