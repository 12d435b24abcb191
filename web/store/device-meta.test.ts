import {
  defaultDeviceMeta,
  keptMeta,
  readAutoPrint,
  readCardOrderRefs,
  readCardReaders,
  readCartTabs,
  readCustomerMandeFullPullAt,
  readFontScale,
  readHavaleMode,
  readIdleLockMinutes,
  readPorkarbordGroups,
  readPosDevices,
  readPrintContentWidthMm,
  readPrintCut,
  readPrinterName,
  readPrinterWidthMm,
  readPrintMode,
  readReceiptFooter,
  readReceiptHeader,
  readReceiptTemplate,
  readSaleLayout,
  readServerUrl,
  readShortcutBindings,
  type DeviceMeta,
} from './device-meta';

describe('DeviceMeta', () => {
  it('defaults leave out the keys that exist only once written', () => {
    const meta = defaultDeviceMeta();
    for (const key of [
      'printerName',
      'printMode',
      'printCut',
      'printContentWidthMm',
      'cardReaders',
      'cardOrderRefs',
      'customerMandeFullPullAt',
    ]) {
      expect(key in meta).toBe(false);
    }
    expect(meta.fontScale).toBe(100);
    expect(defaultDeviceMeta()).not.toBe(meta);
  });

  it('readers give the value that an absent key means', () => {
    const empty: Partial<DeviceMeta> = {};
    expect([
      readServerUrl(empty),
      readPosDevices(empty),
      readPrinterWidthMm(empty),
      readPrinterName(empty),
      readPrintContentWidthMm(empty),
      readPrintMode(empty),
      readPrintCut(empty),
      readAutoPrint(empty),
      readReceiptTemplate(empty),
      readReceiptHeader(empty),
      readReceiptFooter(empty),
      readIdleLockMinutes(empty),
      readSaleLayout(empty),
      readPorkarbordGroups(empty),
      readCartTabs(empty),
      readFontScale(empty),
      readShortcutBindings(empty),
      readCardReaders(empty),
      readCardOrderRefs(empty),
      readCustomerMandeFullPullAt(empty),
    ]).toEqual(['', [], 80, '', null, 'auto', true, true, 'jadvali', '', '', 5, 'table', [], [], 100, {}, {}, {}, null]);
  });

  it.each([
    ['idle lock 0 means 5', () => readIdleLockMinutes({ idleLockMinutes: 0 }), 5],
    ['idle lock 12 stays', () => readIdleLockMinutes({ idleLockMinutes: 12 }), 12],
    ['only false turns the cut off', () => readPrintCut({ printCut: false }), false],
    ['anything but tile is table', () => readSaleLayout({ saleLayout: 'grid' as never }), 'table'],
    ['tile stays tile', () => readSaleLayout({ saleLayout: 'tile' }), 'tile'],
    ['width 58 stays', () => readPrinterWidthMm({ printerWidthMm: 58 }), 58],
    ['an unknown font scale is 100', () => readFontScale({ fontScale: 120 as never }), 100],
    ['a stored font scale stays', () => readFontScale({ fontScale: 115 }), 115],
    ['today’s exit-slip mode wins', () => readHavaleMode({ havaleMode: 'ruzane', havaleModeEmruz: 'harForosh' } as never), 'harForosh'],
    ['no device means ruzane', () => readHavaleMode(null), 'ruzane'],
  ])('%s', (_name, read, expected) => {
    expect(read()).toBe(expected);
  });

  it('keptMeta copies the twelve machine keys that are present, nothing else', () => {
    const meta: Partial<DeviceMeta> = {
      ...defaultDeviceMeta(),
      serverUrl: 'https://shop.example',
      printerName: 'P1',
      receiptHeader: 'سلام',
      deviceToken: 'secret',
    };
    const kept = keptMeta(meta);
    expect(kept).toEqual({
      serverUrl: 'https://shop.example',
      printerWidthMm: 80,
      printerName: 'P1',
      autoPrint: true,
      receiptTemplate: 'jadvali',
      idleLockMinutes: 5,
      saleLayout: 'table',
      fontScale: 100,
      shortcutBindings: {},
    });
  });
});
