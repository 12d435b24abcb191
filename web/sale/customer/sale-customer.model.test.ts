/// <reference types="node" />
// The sale page's party: the balance that follows the cart, the credit warning, the picker's
// hand-over to the cart and the marketer rule.
import { TestBed } from '@angular/core/testing';

import { StandIn, startStandIn } from '../../../tools/stand-in/server';
import type { Naghsh } from '../../store';
import { makeCustomer } from '../../store/testing/fixtures';
import { CREATE_CUSTOMER_FAILED, SaleCustomerModel } from './sale-customer.model';
import { CustomerBed, makeCustomerBed, seedDemoParties } from './testing/customer-bed';

describe('SaleCustomerModel', () => {
  let srv: StandIn;
  let bed: CustomerBed;
  let model: SaleCustomerModel;

  beforeAll(async () => {
    srv = await startStandIn();
  });
  afterAll(async () => {
    await srv.stop();
  });
  beforeEach(async () => {
    bed = await makeCustomerBed({ srv, creditWaitMs: 5_000, providers: [SaleCustomerModel] });
    await seedDemoParties(bed.store);
    model = TestBed.inject(SaleCustomerModel);
  });
  afterEach(async () => {
    await bed.dispose();
  });

  const shownMande = () => model.mandeView()?.mande ?? null;

  it('once started, follows the cart\'s party: the local figure, then the server\'s', async () => {
    model.start();
    bed.cart.setCustomer('103', null, 'زهرا احمدی');
    TestBed.tick();
    await vi.waitFor(() => expect(shownMande()).toBe(1_900_000));
    expect(model.mandeText()).toMatch(/^مانده: ۱,۹۰۰,۰۰۰ ریال \(تا .+\)$/);
    expect(model.overLimitText()).toBeNull();

    // The guest (the device's default party) shows no balance.
    bed.cart.setCustomer('100', null, 'مشتری عمومی');
    TestBed.tick();
    await vi.waitFor(() => expect(model.mandeView()).toBeNull());
  });

  it('an older run that ends late never replaces the newer party\'s balance', async () => {
    srv.faults.add({ path: 'customer/101/etebar', delayMs: 1000, times: 1 });
    bed.cart.setCustomer('101', null, 'علی رضایی');
    const first = model.refreshMande();
    await vi.waitFor(() => expect(srv.requests.list().some((r) => r.path.endsWith('101/etebar'))).toBe(true));
    bed.cart.setCustomer('103', null, 'زهرا احمدی');
    await model.refreshMande();
    expect(shownMande()).toBe(1_900_000);
    await first;
    expect(shownMande()).toBe(1_900_000);
  });

  it('offline, or for a party known only here, shows the local figure and asks nothing', async () => {
    await bed.store.saveLocalCustomer(makeCustomer('new-1', { id: null, isLocalOnly: true }));
    bed.cart.setCustomer(null, 'new-1', 'تازه');
    await model.refreshMande();
    expect(model.mandeView()).toEqual({ mande: 0, asOf: null, saghf: null, overLimit: false });
    bed.online.set(false);
    bed.cart.setCustomer('103', null, 'زهرا احمدی');
    await model.refreshMande();
    expect(shownMande()).toBe(0);
    expect(srv.requests.list()).toEqual([]);
  });

  it('once started, refreshes again when the sync engine raises dataVersion', async () => {
    model.start();
    bed.online.set(false);
    bed.cart.setCustomer('103', null, 'زهرا احمدی');
    TestBed.tick();
    await vi.waitFor(() => expect(shownMande()).toBe(0));
    await bed.store.putCustomerMande([{ customerId: '103', mande: '2500000', updatedAt: '', pulledAt: '' }]);
    bed.dataVersion.update((v) => v + 1);
    TestBed.tick();
    await vi.waitFor(() => expect(shownMande()).toBe(2_500_000));
    expect(model.overLimitText()).toBe('⚠ مانده از سقف اعتبار (۲,۰۰۰,۰۰۰ ریال) بیشتر است — فروش ثبت میشود.');
  });

  it('a credit check that ends late never replaces the newer warning', async () => {
    srv.faults.add({ path: 'customer/103/etebar', delayMs: 1000, times: 1 });
    bed.cart.setCustomer('103', null, 'زهرا احمدی');
    const first = model.onNasieAmountChange('150000');
    bed.cart.setCustomer('101', null, 'علی رضایی');
    await model.refreshCreditWarning();
    expect(model.lastNasieAmount).toBe('150000');
    expect(model.creditWarning()).toBeNull();
    await first;
    expect(model.creditWarning()).toBeNull();
  });

  it('a picked party goes to the cart; the picker closes, the focus returns, the warning is redone', async () => {
    const focused = vi.fn();
    model.focusEntry = focused;
    await model.onNasieAmountChange('150000');
    expect(model.creditWarning()).toBeNull();
    model.openCustomerPicker();

    await model.onCustomerPicked({ id: '103', clientUuid: null, label: 'زهرا احمدی' });
    expect([bed.cart.customerId(), bed.cart.customerClientUuid(), bed.cart.customerLabel()]).toEqual(['103', null, 'زهرا احمدی']);
    expect(model.showCustomerPicker()).toBe(false);
    expect(focused).toHaveBeenCalledTimes(1);
    expect(model.creditWarning()).toContain('۱۰۰,۰۰۰');

    await model.onCustomerPicked({ id: '100', clientUuid: null, label: '' });
    expect(bed.cart.customerLabel()).toBe('مشتری عمومی');
    expect(model.creditWarning()).toBeNull();
  });

  it('a new party becomes the cart\'s; when making it fails the picker stays open with the reason', async () => {
    model.openCustomerPicker();
    const made = vi.spyOn(bed, 'createLocalCustomer').mockRejectedValueOnce(new Error('quota'));
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await model.onCreateLocalCustomer({ name: 'مریم', mobile: '09120000000' });
    expect(model.createError()).toBe(CREATE_CUSTOMER_FAILED);
    expect(model.showCustomerPicker()).toBe(true);
    expect(bed.cart.customerClientUuid()).toBeNull();

    await model.onCreateLocalCustomer({ name: 'مریم', mobile: '09120000000' });
    expect(made).toHaveBeenCalledTimes(2);
    expect(model.createError()).toBeNull();
    expect(model.showCustomerPicker()).toBe(false);
    expect([bed.cart.customerId(), bed.cart.customerClientUuid(), bed.cart.customerLabel()]).toEqual([null, 'local-09120000000', 'مریم']);
    expect(model.customers().map((c) => c.name)).toContain('مریم');
  });

  it('the marketer may not sell to the guest', () => {
    const cases: [Naghsh, string | null, string | null, boolean][] = [
      ['bazaryab', null, null, true],
      ['bazaryab', '100', null, true],
      ['bazaryab', '103', null, false],
      ['bazaryab', null, 'new-1', false],
      ['sandoghdar', null, null, false],
    ];
    const got = cases.map(([naghsh, id, uuid]) => {
      bed.operator.set({ naghsh });
      bed.cart.setCustomer(id, uuid, '');
      return model.bazaryabGenericBlocked();
    });
    expect(got).toEqual(cases.map((c) => c[3]));
  });
});
