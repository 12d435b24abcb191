// The display settings: what counts as hidden, and a save that is refused offline before any
// request, else sent and kept as the server answered.
import { TestBed } from '@angular/core/testing';
import { signal } from '@angular/core';

import type { Dastgah } from '../../store';
import { DeviceApiService, DeviceSessionService, SyncService } from '../../sync';
import { TANZIMAT_OFFLINE, TanzimatService } from './tanzimat.service';

describe('TanzimatService', () => {
  const dastgah = signal<Dastgah | null>(null);
  const online = signal(true);
  const put = vi.fn();
  const applied: Record<string, boolean>[] = [];

  beforeEach(() => {
    dastgah.set(null);
    online.set(true);
    put.mockReset();
    applied.length = 0;
    TestBed.configureTestingModule({
      providers: [
        { provide: SyncService, useValue: { online } },
        { provide: DeviceApiService, useValue: { putTanzimat: put } },
        {
          provide: DeviceSessionService,
          useValue: { dastgah, applyTanzimat: async (map: Record<string, boolean>) => void applied.push(map) },
        },
      ],
    });
  });

  const device = (tanzimat?: Record<string, unknown>) => ({ id: '1', code: 'P1', name: 'صندوق', tanzimat }) as Dastgah;

  it.each([
    ['no device record', null, 'takhfif.radif', true],
    ['no settings', device(), 'takhfif.radif', true],
    ['a missing key', device({ 'ravesh.pos': false }), 'takhfif.radif', true],
    ['true', device({ 'takhfif.radif': true }), 'takhfif.radif', true],
    ['false', device({ 'takhfif.radif': false }), 'takhfif.radif', false],
    ['"false" as text', device({ 'takhfif.radif': 'false' }), 'takhfif.radif', true],
    ['0', device({ 'takhfif.radif': 0 }), 'takhfif.radif', true],
    ['null', device({ 'takhfif.radif': null }), 'takhfif.radif', true],
  ])('show with %s', (_case, record, key, shown) => {
    dastgah.set(record);
    expect(TestBed.inject(TanzimatService).show(key)).toBe(shown);
  });

  it('refuses with "OFFLINE" before any request', async () => {
    online.set(false);
    await expect(TestBed.inject(TanzimatService).save({ tozihat: false })).rejects.toThrow(TANZIMAT_OFFLINE);
    expect(put).not.toHaveBeenCalled();
    expect(applied).toEqual([]);
  });

  it.each([
    ['the answer\'s map', { tanzimat: { 'ravesh.pos': false } }, { 'ravesh.pos': false }],
    ['the sent map when the answer has none', {}, { tozihat: false }],
    ['the sent map when the answer is empty', null, { tozihat: false }],
  ])('sends the map and keeps %s', async (_case, answer, kept) => {
    put.mockResolvedValue(answer);
    await TestBed.inject(TanzimatService).save({ tozihat: false });
    expect(put).toHaveBeenCalledWith({ tozihat: false });
    expect(applied).toEqual([kept]);
  });

  it('a refused request keeps the device\'s settings', async () => {
    put.mockRejectedValue(new Error('500'));
    await expect(TestBed.inject(TanzimatService).save({ tozihat: false })).rejects.toThrow('500');
    expect(applied).toEqual([]);
  });
});
