/**
 * A test bed for the sale builder: a fresh store on its own database, the device session, the
 * device API client and the fake dependencies, with small cart and payment builders.
 */
import { provideHttpClient, withFetch, withInterceptors } from '@angular/common/http';
import { TestBed } from '@angular/core/testing';

import { CartLine, CartSnapshot, Dastgah, POS_STORE, PosStore, SalePayment } from '../../store';
import { makeTestStore } from '../../store/testing/fixtures';
import { DEVICE_API_TIME_LIMITS, DeviceApiService, DeviceSessionService, deviceApiInterceptor } from '../../sync';
import { SaleBuilderService } from '../sale-builder.service';
import { SaleBuilderFakes, saleBuilderFakes } from './sale-builder-fakes';

export interface SaleBuilderBed {
  store: PosStore;
  fakes: SaleBuilderFakes;
  builder: SaleBuilderService;
  session: DeviceSessionService;
  api: DeviceApiService;
  dispose: () => Promise<void>;
}

/**
 * Sets up the builder; the device record is stored and loaded into the session when given. With
 * `realSync` the builder works with the real sync engine, audit log and shift service, else with
 * the fakes'.
 */
export async function makeSaleBuilderBed(dastgah: Dastgah | null, realSync = false): Promise<SaleBuilderBed> {
  const { store, dispose } = makeTestStore();
  await store.init();
  if (dastgah) await store.setMeta({ dastgah });
  const fakes = saleBuilderFakes();
  TestBed.configureTestingModule({
    providers: [
      { provide: POS_STORE, useValue: store },
      ...(realSync ? [fakes.providers[2]] : fakes.providers),
      { provide: DEVICE_API_TIME_LIMITS, useValue: { requestMs: 10_000, longRequestMs: 20_000 } },
      provideHttpClient(withFetch(), withInterceptors([deviceApiInterceptor])),
    ],
  });
  const session = TestBed.inject(DeviceSessionService);
  await session.load();
  return {
    store,
    fakes,
    session,
    api: TestBed.inject(DeviceApiService),
    builder: TestBed.inject(SaleBuilderService),
    dispose: async () => {
      TestBed.resetTestingModule();
      await dispose();
    },
  };
}

let lineNumber = 0;

export function cartLine(kalaId: string, teadad: string, mablaghVahed: string, fields: Partial<CartLine> = {}): CartLine {
  lineNumber += 1;
  return {
    clientUuid: `line-${lineNumber}`,
    kalaId,
    kalaName: `کالا ${kalaId}`,
    vahedName: 'عدد',
    teadad,
    mablaghVahed,
    takhfif: '0',
    darsadeMaliat: '0',
    aslClientUuid: null,
    ...fields,
  };
}

export function cartOf(lines: CartLine[], fields: Partial<CartSnapshot> = {}): CartSnapshot {
  return {
    lines,
    customerId: null,
    customerClientUuid: null,
    customerLabel: 'مشتری عمومی',
    mizName: null,
    takhfif: '0',
    tozihat: '',
    ...fields,
  };
}

export function cash(mablagh: string): SalePayment {
  return { noe: 'naghd', mablagh, posDeviceId: null, codeRahgiri: null, raveshPardakhtId: null };
}
