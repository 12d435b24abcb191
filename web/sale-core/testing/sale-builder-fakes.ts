/**
 * Stand-ins for the services the sale builder is given through `SALE_BUILDER_DEPS`, for tests and
 * the benchmark: a signed-in operator and open shift as signals, a sync engine whose lock runs
 * one task at a time and records what was asked of it, and an audit log that records its events.
 */
import { signal } from '@angular/core';

import type { Karbar, Sale, Shift } from '../../store';
import type { SaleBuilderDeps } from '../sale-builder-deps';

/** The push payload of a sale, field for field as the server reads it. */
export function faktorPayloadForTests(sale: Sale): Record<string, unknown> {
  const payload: Record<string, unknown> = {
    clientUuid: sale.clientUuid,
    shomareDastgah: sale.shomareDastgah,
    tarikh: sale.tarikh,
    noe: sale.noe,
    vaziat: sale.vaziat === 'movaghat' ? 'movaghat' : 'ghatei',
    aslClientUuid: sale.aslClientUuid,
    karbarId: sale.karbarId,
    customerId: sale.customerId,
    customerClientUuid: sale.customerClientUuid,
    mizName: sale.mizName,
    takhfif: sale.takhfif,
    tozihat: sale.tozihat,
    kalaList: sale.kalaList.map(({ clientUuid, kalaId, teadad, mablaghVahed, takhfif, aslClientUuid }) => ({
      clientUuid,
      kalaId,
      teadad,
      mablaghVahed,
      takhfif,
      aslClientUuid,
    })),
    pardakhtList: sale.pardakhtList.map((p) => ({
      noe: p.noe,
      mablagh: p.mablagh,
      posDeviceId: p.posDeviceId,
      codeRahgiri: p.codeRahgiri ?? '',
      raveshPardakhtId: p.raveshPardakhtId ?? null,
    })),
    shiftClientUuid: sale.shiftClientUuid ?? null,
    taeedKonandeKarbarId: sale.taeedKonandeKarbarId ?? null,
  };
  if (sale.shomareGhabzDastgah) payload['shomareGhabzDastgah'] = sale.shomareGhabzDastgah;
  return payload;
}

export function makeKarbar(id: string, fields: Partial<Karbar> = {}): Karbar {
  return { id, name: `اپراتور ${id}`, naghsh: 'sandoghdar', pinSalt: '', pinHash: '', saghfTakhfifDarsad: 0, faal: true, ...fields };
}

export interface FakeSaleBuilderDeps extends SaleBuilderDeps {
  operatorState: ReturnType<typeof signal<Karbar | null>>;
  shiftState: ReturnType<typeof signal<Shift | null>>;
  /** What was asked, in order: "exclusive", "refreshCounts", "pushOutbox". */
  calls: string[];
  audits: { action: string; entity: string; entityClientUuid: string | null; before: unknown; after: unknown }[];
  /** True while an exclusive task runs. */
  locked: () => boolean;
}

export function fakeSaleBuilderDeps(operator: Karbar | null = makeKarbar('k1')): FakeSaleBuilderDeps {
  const operatorState = signal<Karbar | null>(operator);
  const shiftState = signal<Shift | null>(null);
  const calls: string[] = [];
  const audits: FakeSaleBuilderDeps['audits'] = [];
  let held: Promise<unknown> = Promise.resolve();
  let running = false;
  return {
    operatorState,
    shiftState,
    calls,
    audits,
    locked: () => running,
    operator: operatorState,
    currentShift: shiftState,
    toFaktorPayload: faktorPayloadForTests,
    sync: {
      exclusive<T>(task: () => Promise<T>): Promise<T> {
        calls.push('exclusive');
        const run = held.then(async () => {
          running = true;
          try {
            return await task();
          } finally {
            running = false;
          }
        });
        held = run.catch(() => undefined);
        return run;
      },
      refreshCounts: async () => void calls.push('refreshCounts'),
      pushOutbox: async () => void calls.push('pushOutbox'),
    },
    audit: {
      log: async (action, entity, entityClientUuid = null, before = null, after = null) =>
        void audits.push({ action, entity, entityClientUuid, before, after }),
    },
  };
}
