import type { PrinterInfo } from '../../host-bridge/host-bridge';
import type { PosPrinter } from '../../print';
import { defaultContentWidthMm } from '../../print';
import type { DeviceMeta } from '../../store';
import { CALIBRATION_FAILED, CALIBRATION_SENT, DRIVER_READ_FAILED, PrinterSettings } from './printer-settings';
import { SETTING_NOT_SAVED } from './stored-setting';

function setUp(options: { drivers?: Record<string, PrinterInfo | Error>; desktop?: boolean; android?: boolean } = {}) {
  const writes: Partial<DeviceMeta>[] = [];
  /** While true, the store refuses every write, as a full or broken database does. */
  const refusing = { on: false };
  const events: string[] = [];
  const drivers = options.drivers ?? {};
  const printer = {
    widthMm: 80,
    setWidthMm: (mm: number) => events.push(`width ${mm}`),
    defaultContentWidthMm,
    forgetDriverWidths: () => events.push('forget'),
    printCalibration: vi.fn(async () => undefined),
  };
  const model = new PrinterSettings({
    store: {
      setMeta: async (patch) => {
        if (refusing.on) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        writes.push(patch);
      },
    },
    printer: printer as unknown as PosPrinter,
    host: {
      isDesktop: options.desktop ?? true,
      isAndroid: options.android ?? false,
      isWindows: false,
      listPrinters: async () => Object.keys(drivers).filter((name) => name !== ''),
      printerInfo: async (name) => {
        events.push(`info ${name}`);
        const found = drivers[name ?? ''];
        if (!found || found instanceof Error) throw found ?? new Error('no such printer');
        return found;
      },
    },
  });
  return { model, writes, events, printer, refusing };
}

const info = (name: string, paperWidthMm: number, printableWidthMm: number): PrinterInfo => ({
  name,
  paperWidthMm,
  printableWidthMm,
  offsetLeftMm: 0,
  dpi: 203,
});

describe('PrinterSettings', () => {
  it('opens with the defaults of absent keys and hands the paper to the printer', () => {
    const { model, events } = setUp();
    model.load({ printerWidthMm: 58, printContentWidthMm: 0 });
    expect([model.paperMm(), model.printerName(), model.printMode(), model.printCut()]).toEqual([58, '', 'auto', true]);
    expect([model.contentAuto(), model.contentWidth()]).toEqual([true, 48]);
    expect(events).toEqual(['width 58']);

    model.load({ printContentWidthMm: 65.5, printCut: false, printMode: 'driver', printerName: 'receipt' });
    expect([model.paperMm(), model.contentAuto(), model.contentWidth(), model.printCut(), model.printMode()]).toEqual([
      80, false, 65.5, false, 'driver',
    ]);
  });

  it.each<[string, number, 58 | 80, number]>([
    ['a manual 72 clamps to 58 on 58 mm paper', 72, 58, 58],
    ['a manual 58 stays on 80 mm paper', 58, 80, 58],
  ])('%s and is stored so', async (_name, manual, paper, expected) => {
    const { model, writes, events } = setUp();
    model.load({ printerWidthMm: paper === 58 ? 80 : 58, printContentWidthMm: manual });
    events.length = 0;
    await model.choosePaper(paper);
    expect(model.contentWidth()).toBe(expected);
    expect(writes).toEqual([{ printerWidthMm: paper }, { printContentWidthMm: expected }]);
    expect(events).toEqual([`width ${paper}`]);
  });

  it('a paper change with the automatic width stores the paper only', async () => {
    const { model, writes } = setUp();
    model.load({});
    await model.choosePaper(58);
    expect(writes).toEqual([{ printerWidthMm: 58 }]);
    expect(model.widthInForce()).toBe(48);
  });

  it('turning automatic off takes the width in force; turning it on stores null', async () => {
    const { model, writes } = setUp({ drivers: { '': info('receipt', 80, 71.9) } });
    model.load({});
    await model.refreshDriverInfo();
    expect(model.widthInForce()).toBe(71.9);
    await model.setAuto(false);
    expect([model.contentAuto(), model.contentWidth()]).toEqual([false, 72]);
    await model.stepContentWidth(-0.5);
    await model.typeContentWidth('nonsense');
    expect(model.widthInForce()).toBe(71.5);
    await model.setAuto(true);
    expect(writes).toEqual([{ printContentWidthMm: 72 }, { printContentWidthMm: 71.5 }, { printContentWidthMm: null }]);
  });

  it('a printer change stores it, forgets the kept driver widths and reads the new driver; a failed read gives the error', async () => {
    const { model, writes, events } = setUp({
      drivers: { '': info('receipt', 80, 71.9), 'POS-58 Series': info('POS-58 Series', 58, 48), raw: new Error('printer reported no resolution') },
    });
    model.load({});
    await model.loadPrinters();
    await model.refreshDriverInfo();
    expect(model.mismatch()).toBeNull();

    await model.choosePaper(58);
    expect(model.mismatch()).toContain('۸۰');
    expect(model.suggestion()).toBe('POS-58 Series');
    await model.useSuggestedPrinter();
    expect(model.printerName()).toBe('POS-58 Series');
    expect([model.driver()?.name, model.mismatch()]).toEqual(['POS-58 Series', null]);

    await model.choosePrinter('raw');
    expect([model.driver(), model.driverError()]).toEqual([null, DRIVER_READ_FAILED]);
    expect(writes.filter((w) => 'printerName' in w)).toEqual([{ printerName: 'POS-58 Series' }, { printerName: 'raw' }]);
    expect(events.filter((e) => e === 'forget' || e.startsWith('info'))).toEqual([
      'info null',
      'forget',
      'info POS-58 Series',
      'forget',
      'info raw',
    ]);
  });

  it.each<[string, (model: PrinterSettings) => Promise<boolean>, (model: PrinterSettings) => unknown, unknown]>([
    ['the printer', (m) => m.choosePrinter('POS-58'), (m) => m.printerName(), 'receipt'],
    ['the paper', (m) => m.choosePaper(58), (m) => [m.paperMm(), m.contentWidth()], [80, 65.5]],
    ['the automatic width', (m) => m.setAuto(true), (m) => [m.contentAuto(), m.widthInForce()], [false, 65.5]],
    ['a typed width', (m) => m.typeContentWidth('70'), (m) => m.contentWidth(), 65.5],
    ['the print mode', (m) => m.setPrintMode('escpos'), (m) => m.printMode(), 'driver'],
    ['the cut', (m) => m.setPrintCut(true), (m) => m.printCut(), false],
  ])('%s the store refuses goes back to the stored value and is told', async (_name, change, shown, stored) => {
    const { model, writes, events, refusing } = setUp({ drivers: { receipt: info('receipt', 80, 71.9) } });
    model.load({ printerName: 'receipt', printContentWidthMm: 65.5, printMode: 'driver', printCut: false });
    events.length = 0;
    refusing.on = true;
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(await change(model)).toBe(false);
    expect(shown(model)).toEqual(stored);
    expect(model.writes.error()).toBe(SETTING_NOT_SAVED);
    // The printer was never left on a paper the register does not have, nor told to forget its driver.
    expect(events.filter((e) => !e.startsWith('width'))).toEqual([]);
    expect(events.filter((e) => e.startsWith('width')).at(-1) ?? 'width 80').toBe('width 80');

    refusing.on = false;
    expect(await change(model)).toBe(true);
    expect(model.writes.error()).toBeNull();
    expect(writes.length).toBeGreaterThan(0);
    error.mockRestore();
  });

  it('a refused change that a later change overtook leaves the later value', async () => {
    const { model, refusing } = setUp();
    model.load({ printMode: 'auto' });
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    refusing.on = true;
    const first = model.setPrintMode('escpos');
    refusing.on = false;
    const second = model.setPrintMode('driver');
    expect(await Promise.all([first, second])).toEqual([false, true]);
    expect(model.printMode()).toBe('driver');
    error.mockRestore();
  });

  it('reads no driver in a plain browser or on Android', async () => {
    for (const options of [{ desktop: false }, { desktop: true, android: true }]) {
      const { model, events } = setUp({ ...options, drivers: { '': info('receipt', 80, 71.9) } });
      model.load({});
      await model.refreshDriverInfo();
      expect(events.filter((e) => e.startsWith('info'))).toEqual([]);
      expect(model.widthInForce()).toBe(72);
    }
  });

  it('the calibration note says whether the sheet went out', async () => {
    const { model, printer } = setUp();
    model.load({});
    await model.calibrationPrint();
    expect(model.printNote()).toBe(CALIBRATION_SENT);
    printer.printCalibration.mockRejectedValueOnce(new Error('queue rejects jobs'));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const run = model.calibrationPrint();
    expect(model.printNote()).toBeNull();
    await run;
    expect(model.printNote()).toBe(CALIBRATION_FAILED);
    warn.mockRestore();
  });
});
