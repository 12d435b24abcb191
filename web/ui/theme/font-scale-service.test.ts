import { TestBed } from '@angular/core/testing';

import { POS_STORE } from '../../store';
import { makeTestStore } from '../../store/testing/fixtures';
import { FontScaleService, fontScaleOptions } from './font-scale-service';

interface FakeStore {
  getMeta: ReturnType<typeof vi.fn>;
  setMeta: ReturnType<typeof vi.fn>;
}

function setup(store: FakeStore): FontScaleService {
  TestBed.configureTestingModule({ providers: [{ provide: POS_STORE, useValue: store }] });
  return TestBed.inject(FontScaleService);
}

const rootScale = () => document.documentElement.style.getPropertyValue('--pos-font-scale');
const settle = () => new Promise((r) => setTimeout(r));

describe('FontScaleService', () => {
  afterEach(() => document.documentElement.style.removeProperty('--pos-font-scale'));

  it('offers 90, 100, 115 and 130 in that order', () => {
    expect([...fontScaleOptions]).toEqual([90, 100, 115, 130]);
  });

  it.each([
    [{ fontScale: 130 }, 130, '1.3'],
    [{ fontScale: 90 }, 90, '0.9'],
    [{}, 100, '1'],
  ])('reads the device record %o at start', async (record, scale, css) => {
    const fontScale = setup({ getMeta: vi.fn().mockResolvedValue(record), setMeta: vi.fn() });
    expect(fontScale.scale()).toBe(100);
    await settle();
    expect(fontScale.scale()).toBe(scale);
    expect(rootScale()).toBe(css);
  });

  it('keeps 100 when the device record cannot be read', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const fontScale = setup({ getMeta: vi.fn().mockRejectedValue(new Error('closed')), setMeta: vi.fn() });
    await settle();
    expect(fontScale.scale()).toBe(100);
    expect(rootScale()).toBe('1');
  });

  it('set changes the scale at once and saves it as fontScale', async () => {
    let finishSave!: () => void;
    const store = {
      getMeta: vi.fn().mockResolvedValue({ fontScale: 100 }),
      setMeta: vi.fn(() => new Promise<boolean>((r) => (finishSave = () => r(true)))),
    };
    const fontScale = setup(store);
    await settle();
    const saving = fontScale.set(115);
    expect(fontScale.scale()).toBe(115);
    expect(rootScale()).toBe('1.15');
    expect(store.setMeta).toHaveBeenCalledWith({ fontScale: 115 });
    finishSave();
    await expect(saving).resolves.toBeUndefined();
  });

  it('a failed save rejects to the caller and the stored scale comes back, on the page too', async () => {
    const fontScale = setup({
      getMeta: vi.fn().mockResolvedValue({ fontScale: 115 }),
      setMeta: vi.fn().mockRejectedValue(new Error('quota')),
    });
    await settle();
    await expect(fontScale.set(130)).rejects.toThrow('quota');
    expect(fontScale.scale()).toBe(115);
    expect(document.documentElement.style.getPropertyValue('--pos-font-scale')).toBe('1.15');
  });

  it('a choice made while the record is still being read is not overwritten by it', async () => {
    let finishRead!: (meta: object) => void;
    const fontScale = setup({
      getMeta: vi.fn(() => new Promise((r) => (finishRead = r))),
      setMeta: vi.fn().mockResolvedValue(true),
    });
    await fontScale.set(90);
    finishRead({ fontScale: 130 });
    await settle();
    expect(fontScale.scale()).toBe(90);
  });
});

describe('FontScaleService over the local store', () => {
  it('keeps the scale in the device record across a restart, beside the other fields', async () => {
    const { store, dispose } = makeTestStore();
    try {
      await store.init();
      await store.setMeta({ printerName: 'POS-80' });
      TestBed.configureTestingModule({ providers: [{ provide: POS_STORE, useValue: store }] });
      await TestBed.inject(FontScaleService).set(130);

      TestBed.resetTestingModule();
      TestBed.configureTestingModule({ providers: [{ provide: POS_STORE, useValue: store }] });
      const restarted = TestBed.inject(FontScaleService);
      await vi.waitFor(() => expect(restarted.scale()).toBe(130));
      expect((await store.getMeta()).printerName).toBe('POS-80');
    } finally {
      await dispose();
    }
  });
});
