import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';

import type { PrinterInfo } from '../host-bridge/host-bridge';
import type { DeviceMeta } from '../store';
import { useTestStore } from '../store/testing/fixtures';
import { type DesktopReceiptPrinter, RASTER_FAILED_WARNING, SILENT_PRINT_FAILED_WARNING } from './desktop-receipt-printer';
import { NO_PRINTER_FOUND, NoPrinterError } from './pos-printer';
import { makeExitSlipView, makeKitchenTicketView, makeReceiptView, makeShiftReportView } from './testing/print-fixtures';
import { catchDialogFrames, printerBed, RASTER_BYTES } from './testing/printer-bed';

type Driver = Omit<PrinterInfo, 'name'>;
const receipt80: Driver = { paperWidthMm: 80.1, printableWidthMm: 72.1, offsetLeftMm: 0, dpi: 180 };

describe('DesktopReceiptPrinter', () => {
  const store = useTestStore();
  let warn: MockInstance<typeof console.warn>;

  beforeEach(() => {
    warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
  });
  afterEach(() => {
    vi.restoreAllMocks();
  });

  const warnings = () => warn.mock.calls.map((call) => call[0]);
  const commands = (bed: ReturnType<typeof printerBed>, cmd: string) => bed.shell.calls.filter((c) => c.cmd === cmd);

  describe('content width', () => {
    it.each<[string, Partial<DeviceMeta>, Driver | null, number, number]>([
      // case, record, driver of the chosen printer, browser C, desktop C
      ['58 mm paper, nothing known', { printerWidthMm: 58 }, null, 48, 48],
      ['80 mm paper, nothing known', { printerWidthMm: 80 }, null, 72, 72],
      ['manual 30 is used as it is', { printContentWidthMm: 30 }, receipt80, 30, 30],
      ['manual 112 is used as it is', { printerWidthMm: 58, printContentWidthMm: 112 }, receipt80, 112, 112],
      ['manual 29.5 falls back to the 58 mm default', { printerWidthMm: 58, printContentWidthMm: 29.5 }, receipt80, 48, 48],
      ['manual 113 falls back to the 80 mm default', { printContentWidthMm: 113 }, receipt80, 72, 72],
      [
        'manual 20 falls back to the default, not to the driver',
        { printerWidthMm: 58, printContentWidthMm: 20 },
        { ...receipt80, paperWidthMm: 58, printableWidthMm: 50.8 },
        48,
        48,
      ],
      ['manual 0 counts as unset', { printContentWidthMm: 0 }, receipt80, 72, 72.1],
      ['the driver reports 72.1 mm on 80 mm paper', {}, receipt80, 72, 72.1],
      ['an office driver reports 190 mm on the 80 mm setting', {}, { ...receipt80, printableWidthMm: 190 }, 72, 72],
      ['a driver width above the paper setting', { printerWidthMm: 58 }, receipt80, 48, 48],
      ['a driver width of 20 mm', {}, { ...receipt80, printableWidthMm: 20 }, 72, 72],
    ])('%s', async (_case, record, driver, browserMm, desktopMm) => {
      await store().setMeta({ printerName: 'P', ...record });
      const bed = printerBed(store(), { drivers: driver ? { P: driver } : {} });
      const browser = bed.browser();
      const desktop = bed.desktop();
      await browser.prepareJob();
      await desktop.prepareJob();
      expect([browser.contentMm, desktop.contentMm]).toEqual([browserMm, desktopMm]);
    });

    it('keeps the paper width of setWidthMm when the record has none, and takes the record\'s when it has one', async () => {
      const bed = printerBed(store());
      const printer = bed.desktop();
      printer.setWidthMm(58);
      await store().setMeta({ printerWidthMm: undefined });
      await printer.prepareJob();
      expect([printer.widthMm, printer.contentMm]).toEqual([58, 48]);
      await store().setMeta({ printerWidthMm: 80 });
      await printer.prepareJob();
      expect([printer.widthMm, printer.contentMm]).toEqual([80, 72]);
    });

    it('ignores the driver in the Android packaging and never asks for it', async () => {
      const bed = printerBed(store(), { android: true, drivers: { default: receipt80 } });
      const printer = bed.desktop();
      await printer.prepareJob();
      expect(printer.contentMm).toBe(72);
      expect(bed.shell.names()).not.toContain('printer_info');
    });
  });

  describe('driver lookup', () => {
    it('asks once per trimmed name, keeps a failure as null, and asks again only after forgetDriverWidths', async () => {
      const bed = printerBed(store(), { drivers: { P: receipt80, default: receipt80 } });
      const printer = bed.desktop();
      const answers = await Promise.all([
        printer.infoFor('P'),
        printer.infoFor(' P '),
        printer.infoFor(''),
        printer.infoFor(null),
        printer.infoFor('Gone'),
      ]);
      expect(answers.map((a) => a?.name ?? null)).toEqual(['P', 'P', 'default', 'default', null]);
      expect(await printer.infoFor('Gone')).toBeNull();
      expect(commands(bed, 'printer_info').map((c) => c.args['printerName'])).toEqual(['P', null, 'Gone']);
      expect([...printer.driverInfo.keys()].sort()).toEqual(['', 'Gone', 'P']);

      printer.forgetDriverWidths();
      expect(printer.driverInfo.size).toBe(0);
      await printer.infoFor('Gone');
      expect(commands(bed, 'printer_info')).toHaveLength(4);
    });

    it('does not keep a lookup that was still running when the widths were forgotten', async () => {
      const bed = printerBed(store(), { drivers: { P: receipt80 } });
      const printer = bed.desktop();
      const early = printer.infoFor('P');
      printer.forgetDriverWidths();
      expect((await early)?.printableWidthMm).toBe(72.1);
      expect(printer.driverInfo.has('P')).toBe(false);
    });
  });

  describe('routing', () => {
    const drivers: Record<string, Driver> = {
      'Receipt-80': receipt80,
      'Cheap-Head': { ...receipt80, dpi: 100 },
      'Office-PDF': { paperWidthMm: 80, printableWidthMm: 76, offsetLeftMm: 2, dpi: 300 },
      'SEND TO notes': { paperWidthMm: 80, printableWidthMm: 80, offsetLeftMm: 0, dpi: 600 },
      'A4 Laser': { paperWidthMm: 210, printableWidthMm: 200, offsetLeftMm: 5, dpi: 600 },
    };
    // Printer → C, then the raster's dpi under "auto" (null: the driver's silent print) and under "escpos".
    const printers: [string, number, number | null, number][] = [
      ['Receipt-80', 72.1, 180, 180],
      ['Cheap-Head', 72.1, 203, 203],
      ['Office-PDF', 76, null, 300],
      ['SEND TO notes', 80, null, 600],
      ['A4 Laser', 72, null, 600],
      ['Gone', 72, null, 203],
      // A raw queue has no driver to report a resolution: "auto" takes the raster, as "escpos" does.
      ['Raw-Queue', 72, 203, 203],
    ];
    const table = printers.flatMap(([name, contentMm, autoDpi, escposDpi]) => [
      { mode: 'auto' as const, name, contentMm, dpi: autoDpi },
      { mode: 'escpos' as const, name, contentMm, dpi: escposDpi },
      { mode: 'driver' as const, name, contentMm, dpi: null },
    ]);

    it.each(table)('$mode on $name → raster at $dpi dpi (null: driver), C $contentMm', async ({ mode, name, contentMm, dpi }) => {
      await store().setMeta({ printerName: name, printMode: mode });
      const bed = printerBed(store(), { drivers, rawQueues: ['Raw-Queue'] });
      const printer = bed.desktop();
      await printer.printReceipt(makeReceiptView());
      await printer.printKitchenTicket(makeKitchenTicketView());

      if (dpi === null) {
        expect(bed.htmlToEscPos).not.toHaveBeenCalled();
        const prints = commands(bed, 'print_html');
        expect(prints.map((c) => [c.args['printerName'], c.args['widthMm']])).toEqual([
          [name, contentMm],
          [name, contentMm],
        ]);
        expect(prints[0]!.args['html']).toContain(`width: ${contentMm}mm;`);
      } else {
        expect(bed.htmlToEscPos.mock.calls.map((call) => call[1])).toEqual([
          { widthMm: contentMm, dpi, cut: true },
          { widthMm: contentMm, dpi, cut: true },
        ]);
        expect(commands(bed, 'print_raw').map((c) => c.args)).toEqual([
          { printerName: name, data: RASTER_BYTES },
          { printerName: name, data: RASTER_BYTES },
        ]);
        expect(bed.shell.names()).not.toContain('print_html');
      }
      expect(commands(bed, 'printer_info')).toHaveLength(1);
      expect(warn).not.toHaveBeenCalled();
    });

    it.each([
      [undefined, true],
      [true, true],
      [false, false],
    ])('printCut %s gives cut %s', async (printCut, cut) => {
      await store().setMeta({ printerName: 'Receipt-80', printCut });
      const bed = printerBed(store(), { drivers });
      await bed.desktop().printShiftReport(makeShiftReportView());
      expect(bed.htmlToEscPos.mock.calls[0]![1].cut).toBe(cut);
    });

    it('follows a settings change on the very next print', async () => {
      await store().setMeta({ printerName: 'A4 Laser' });
      const bed = printerBed(store(), { drivers });
      const printer = bed.desktop();
      await printer.printExitSlip(makeExitSlipView());
      await store().setMeta({ printerName: 'Receipt-80', printerWidthMm: 58, printContentWidthMm: 50 });
      await printer.printExitSlip(makeExitSlipView());
      expect(commands(bed, 'print_html').map((c) => c.args['printerName'])).toEqual(['A4 Laser']);
      expect(bed.htmlToEscPos.mock.calls.map((call) => call[1].widthMm)).toEqual([50]);
      expect(commands(bed, 'print_raw').map((c) => c.args['printerName'])).toEqual(['Receipt-80']);
    });

    it('sends the default printer as null', async () => {
      await store().setMeta({ printMode: 'driver' });
      const bed = printerBed(store());
      await bed.desktop().printCalibration();
      expect(commands(bed, 'print_html').map((c) => [c.args['printerName'], c.args['widthMm']])).toEqual([[null, 72]]);
    });
  });

  describe('fallback chain', () => {
    it.each([
      { case: 'raster conversion fails', mode: 'auto', fail: ['raster'], warned: [RASTER_FAILED_WARNING], then: 'print_html' },
      { case: 'print_raw fails', mode: 'escpos', fail: ['print_raw'], warned: [RASTER_FAILED_WARNING], then: 'print_html' },
      {
        case: 'raster and silent print fail',
        mode: 'auto',
        fail: ['print_raw', 'print_html'],
        warned: [RASTER_FAILED_WARNING, SILENT_PRINT_FAILED_WARNING],
        then: 'dialog',
      },
      { case: 'the silent print fails', mode: 'driver', fail: ['print_html'], warned: [SILENT_PRINT_FAILED_WARNING], then: 'dialog' },
    ])('$case: warns and goes on to $then', async ({ mode, fail, warned, then }) => {
      await store().setMeta({ printerName: 'Receipt-80', printMode: mode as DeviceMeta['printMode'] });
      const bed = printerBed(store(), { drivers: { 'Receipt-80': receipt80 } });
      if (fail.includes('raster')) bed.htmlToEscPos.mockRejectedValue(new Error('layout failed'));
      for (const cmd of ['print_raw', 'print_html'].filter((c) => fail.includes(c))) {
        bed.shell.on(cmd, () => {
          throw `${cmd} refused`;
        });
      }
      const dialog = catchDialogFrames({ afterprint: true });
      await expect(bed.desktop().printReceipt(makeReceiptView())).resolves.toBeUndefined();
      dialog.restore();

      expect(warnings()).toEqual(warned);
      expect(warn.mock.calls.every((call) => call.length === 2 && call[1])).toBe(true);
      expect(commands(bed, 'print_html')).toHaveLength(then === 'print_html' || fail.includes('print_html') ? 1 : 0);
      expect(dialog.frames.map((f) => f.print.mock.calls.length)).toEqual(then === 'dialog' ? [1] : []);
      if (then === 'dialog') {
        expect(dialog.frames[0]!.frame.contentDocument!.documentElement.outerHTML).toContain('size: 80mm auto;');
      }
    });

    it('fails when the device record cannot be read', async () => {
      const bed = printerBed(store());
      vi.spyOn(store(), 'getMeta').mockRejectedValue(new Error('database closed'));
      await expect(bed.desktop().printReceipt(makeReceiptView())).rejects.toThrow('database closed');
      expect(bed.shell.calls).toEqual([]);
    });
  });

  describe('a register without any printer', () => {
    // The default printer does not exist either, so a silent print fails and the dialog opens.
    const noPrinter = (list: () => unknown) => {
      const bed = printerBed(store());
      bed.shell.on('list_printers', list).on('print_html', () => {
        throw 'printer unavailable';
      });
      return bed;
    };

    it.each<[string, (printer: DesktopReceiptPrinter) => Promise<void>]>([
      ['the receipt', (p) => p.printReceipt(makeReceiptView(), { automatic: true })],
      ['the Z report', (p) => p.printShiftReport(makeShiftReportView({ noe: 'z' }), { automatic: true })],
    ])('refuses an automatic print of %s with its notice, trying no print path and no dialog', async (_case, print) => {
      const bed = noPrinter(() => []);
      const dialog = catchDialogFrames({ afterprint: true });
      const refused = print(bed.desktop());
      await expect(refused).rejects.toBeInstanceOf(NoPrinterError);
      await expect(refused).rejects.toThrow(NO_PRINTER_FOUND);
      dialog.restore();
      expect(bed.shell.names().filter((n) => n !== 'printer_info')).toEqual(['list_printers']);
      expect(dialog.frames).toEqual([]);
      expect(warnings()).toEqual([]);
    });

    it.each([
      ['a print the cashier asks for', [], false],
      ['an automatic print when the printer list cannot be read', 'throw', true],
    ])('opens the dialog for %s', async (_case, list, automatic) => {
      const bed = noPrinter(() => {
        if (list === 'throw') throw 'list refused';
        return list;
      });
      const dialog = catchDialogFrames({ afterprint: true });
      await bed.desktop().printReceipt(makeReceiptView(), { automatic });
      dialog.restore();
      expect(dialog.frames.map((f) => f.print.mock.calls.length)).toEqual([1]);
      expect(commands(bed, 'list_printers')).toHaveLength(automatic ? 1 : 0);
    });

    it('prints an automatic receipt as usual once a printer is listed', async () => {
      await store().setMeta({ printerName: 'Receipt-80' });
      const bed = printerBed(store(), { drivers: { 'Receipt-80': receipt80 } });
      bed.shell.on('list_printers', () => ['Receipt-80']);
      await bed.desktop().printReceipt(makeReceiptView(), { automatic: true });
      expect(bed.shell.names().filter((n) => n !== 'printer_info')).toEqual(['list_printers', 'print_raw']);
    });
  });

  describe('Android packaging', () => {
    it('hands every document to the bridge with the paper width, not the content width', async () => {
      await store().setMeta({ printerWidthMm: 58, printContentWidthMm: 50 });
      const sorPrint = { print: vi.fn() };
      const bed = printerBed(store(), { android: true, sorPrint });
      const printer = bed.desktop();
      await printer.printReceipt(makeReceiptView());
      await printer.printShiftReport(makeShiftReportView());
      await printer.printCalibration();
      expect(sorPrint.print.mock.calls.map((call) => call[1])).toEqual([58, 58, 58]);
      expect(sorPrint.print.mock.calls[2]![0]).toContain('width: 50mm;');
      expect(bed.shell.calls).toEqual([]);
    });

    it('fails when the bridge is missing', async () => {
      const bed = printerBed(store(), { android: true, sorPrint: null });
      await expect(bed.desktop().printReceipt(makeReceiptView())).rejects.toThrow('SorPrint bridge missing');
    });

    it('inlines the product logo as UTF-8 Base64, fetched once per address, and prints on without it when the fetch fails', async () => {
      const svg = '<svg xmlns="http://www.w3.org/2000/svg"><text>سور ملین</text></svg>';
      const sorPrint = { print: vi.fn() };
      const logoUrl = new URL('images/sor.svg', document.baseURI).href;
      let fetchOk = false;
      const bed = printerBed(store(), {
        android: true,
        sorPrint,
        fetch: async () => ({ ok: fetchOk, status: fetchOk ? 200 : 503, text: async () => svg }),
      });
      const printer = bed.desktop();
      const body = `<img src="${logoUrl}"><p>${logoUrl}</p>`;

      await printer.printHtml(body, '');
      expect(sorPrint.print.mock.calls[0]![0]).toContain(`<img src="${logoUrl}">`);
      expect(warnings()).toEqual(['[print] the product logo could not be inlined']);

      fetchOk = true;
      await printer.printHtml(body, '');
      await printer.printHtml(body, '');
      expect(bed.fetch).toHaveBeenCalledTimes(2);
      const html = sorPrint.print.mock.calls[2]![0] as string;
      expect(html).not.toContain(logoUrl);
      const dataUrls = html.match(/data:image\/svg\+xml;base64,[A-Za-z0-9+/=]+/g)!;
      expect(dataUrls).toHaveLength(2);
      const bytes = Uint8Array.from(atob(dataUrls[0]!.split(',')[1]!), (c) => c.charCodeAt(0));
      expect(new TextDecoder().decode(bytes)).toBe(svg);

      await printer.printHtml('<p>no logo</p>', '');
      expect(bed.fetch).toHaveBeenCalledTimes(2);
    });
  });
});
