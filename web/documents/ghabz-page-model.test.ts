// The exit-slip page's model over a real store: the page's preview and the store's own check
// must agree on every quantity, and a refusal writes nothing.
import type { ExitSlipView } from '../print';
import { GHABZ_OVER_REMAINING, type Dastgah, type Ghabz } from '../store';
import { makeGhabz, makeHavaleBaz, makeOutboxRow, useTestStore } from '../store/testing/fixtures';
import { listedDrafts, NO_LINES, quantityFieldText, scaledText, tooLongQuantity, unreadableQuantity } from './ghabz-form';
import { GhabzPageModel, NO_DEVICE_CODE, PRINT_FAILED, ROW_NOT_FOUND, type GhabzPageDeps } from './ghabz-page-model';

const store = useTestStore();

const yogurt = makeHavaleBaz('h1', [['l1', '4.5'], ['l2', '0.6']], { shomare: 'H-7001', pulledAt: '2026-01-01T00:00:00.000Z' });
yogurt.kalaList[0].name = 'ماست ۹۰۰ گرمی';
yogurt.kalaList[1].name = 'پنیر';

function setup(over: Partial<GhabzPageDeps> & { code?: string } = {}) {
  let n = 0;
  const printed: ExitSlipView[] = [];
  const deps: GhabzPageDeps = {
    allHavaleBaz: () => store().allHavaleBaz(),
    allGhabz: () => store().allGhabz(),
    dastgah: () => ({ id: 'd2', code: over.code ?? ' P2 ', name: 'صندوق ۲', anbarName: 'انبار مرکزی' }) as Dastgah,
    company: () => ({ id: 'co', name: 'فروشگاه', logoId: null }),
    operator: () => ({ id: 'k4', name: 'انباردار' }) as never,
    createGhabz: vi.fn((slip: Ghabz, code: string) => store().createGhabzSlip(slip, code, (s) => makeOutboxRow('ghabz', s.clientUuid))),
    findOutboxRow: (uuid) => store().findUnsentOutboxByClientUuid(uuid, 'ghabz'),
    deleteOutboxItem: vi.fn(async () => ({ ok: true, message: null })),
    audit: vi.fn(async () => ({})),
    printExitSlip: vi.fn(async (view: ExitSlipView) => {
      printed.push(view);
    }),
    uuid: () => `slip-${++n}`,
    now: () => new Date('2026-02-01T09:00:00.000Z'),
    ...over,
  };
  return { model: new GhabzPageModel(deps), deps, printed };
}

async function openYogurt(model: GhabzPageModel) {
  await store().putHavaleBaz([structuredClone(yogurt)]);
  await model.load();
  model.open(model.listed()[0]);
  return model.chosen()!;
}

describe('exit-slip rules', () => {
  it.each([
    ['2٫5', '2.5'],
    ['۲.۵', '2.5'],
    // Left for the save to refuse by name: dropped, they would run the digits into another quantity.
    ['٣ kg', '3 kg'],
    ['-1,5', '-1,5'],
    ['1e5', '1e5'],
  ])('keeps %j of a typed quantity as %j', (typed, kept) => {
    expect(quantityFieldText(typed)).toBe(kept);
  });

  it('writes scaled quantities as the shortest decimal', () => {
    expect([2_000_000n, 2_500_000n, 300_000n, 1n, 0n].map(scaledText)).toEqual(['2', '2.5', '0.3', '0.000001', '0']);
  });

  it('lists open drafts found by number or customer in any digits, leaving out spent and deleted ones', () => {
    const drafts = [
      makeHavaleBaz('a', [['a1', '1']], { shomare: '7001', customerName: 'Rezaei' }),
      makeHavaleBaz('b', [['b1', '2']], { shomare: '7002' }),
      makeHavaleBaz('c', [['c1', '1']], { shomare: '7003', deleted: true }),
    ];
    const held = new Map([['b1', 2_000_000n]]);
    expect(listedDrafts(drafts, held, '').map((d) => d.id)).toEqual(['a']);
    expect(listedDrafts(drafts, new Map(), ' ۷۰۰۲ ').map((d) => d.id)).toEqual(['b']);
    expect(listedDrafts(drafts, new Map(), 'REZ').map((d) => d.id)).toEqual(['a']);
  });
});

describe('GhabzPageModel', () => {
  it('shows the exact remaining quantity of each line', async () => {
    const { model } = setup();
    await store().putHavaleBaz([structuredClone(yogurt)]);
    await store().saveGhabzWithOutbox(makeGhabz('h1', [['l2', '0.1']]), makeOutboxRow('ghabz', 'x1'));
    await store().saveGhabzWithOutbox(makeGhabz('h1', [['l2', '0.2']]), makeOutboxRow('ghabz', 'x2'));
    await model.load();
    const draft = model.listed()[0];
    expect(draft.kalaList.map((line) => scaledText(model.remaining(line)))).toEqual(['4.5', '0.3']);
  });

  it('saves 2٫5 as 2.5 numbered from the trimmed code, then refuses more than the ۲ left', async () => {
    const { model, deps } = setup();
    await openYogurt(model);
    model.setQuantity(yogurt.kalaList[0], '2٫5');
    model.receiver.set('  رضا  ');
    await model.save();

    expect(model.error()).toBe('');
    expect(model.chosen()).toBeNull();
    expect(deps.createGhabz).toHaveBeenCalledWith(expect.anything(), 'P2');
    expect(deps.audit).toHaveBeenCalledWith('ghabz_sabt', 'ghabz', 'slip-1');
    const [slip] = model.slips();
    expect(slip).toMatchObject({
      shomareDastgah: 'P2-1',
      anbarHavaleId: 'h1',
      karbarId: 'k4',
      tahvilGirandeName: 'رضا',
      kalaList: [{ anbarHavaleKalaId: 'l1', teadad: '2.5' }],
      syncStatus: 'pending',
    });

    const draft = model.listed()[0];
    model.open(draft);
    expect(scaledText(model.remaining(draft.kalaList[0]))).toBe('2');
    model.setQuantity(draft.kalaList[0], '2.5');
    await model.save();
    expect(model.error()).toBe('تعداد «ماست ۹۰۰ گرمی» بیشتر از مانده (۲) است.');
    expect(await store().allGhabz()).toHaveLength(1);

    model.setQuantity(draft.kalaList[0], '2.00');
    await model.save();
    expect(model.slips().map((s) => [s.shomareDastgah, s.kalaList[0].teadad])).toEqual([
      ['P2-2', '2'],
      ['P2-1', '2.5'],
    ]);
  });

  it.each([
    ['nothing typed', {}, ' P2 ', NO_LINES],
    ['only zeros', { l1: '0', l2: '۰٫۰' }, 'P2', NO_LINES],
    // A line whose quantity cannot be read must never leave the warehouse unrecorded.
    ['an unreadable quantity beside a good one', { l1: '1..5', l2: '0.3' }, 'P2', unreadableQuantity('ماست ۹۰۰ گرمی')],
    ['a bare point', { l1: '0', l2: '.' }, 'P2', unreadableQuantity('پنیر')],
    ['an exponent', { l1: '1e5' }, 'P2', unreadableQuantity('ماست ۹۰۰ گرمی')],
    ['a quantity of 16 whole digits', { l1: '1234567890123456' }, 'P2', tooLongQuantity('ماست ۹۰۰ گرمی')],
    ['a blank device code', { l1: '1' }, '  ', NO_DEVICE_CODE],
  ])('refuses %s and writes nothing', async (_, typed: Record<string, string>, code, message) => {
    const { model, deps } = setup({ code });
    await openYogurt(model);
    model.typed.set(typed);
    await model.save();
    expect(model.error()).toBe(message);
    expect(deps.createGhabz).not.toHaveBeenCalled();
    expect(model.chosen()).not.toBeNull();
  });

  it("shows the store's refusal, keeps what was typed and reads the draft again", async () => {
    const { model } = setup();
    const shown = await openYogurt(model);
    model.setQuantity(shown.kalaList[0], '4');
    // Another slip took most of the line after the page showed it.
    await store().saveGhabzWithOutbox(makeGhabz('h1', [['l1', '1']]), makeOutboxRow('ghabz', 'other'));
    await model.save();
    expect(model.error()).toBe(GHABZ_OVER_REMAINING);
    expect(model.typed()).toEqual({ l1: '4' });
    expect(scaledText(model.remaining(model.chosen()!.kalaList[0]))).toBe('3.5');
    expect(await store().allGhabz()).toHaveLength(1);
  });

  it('returns to the list with the error when the draft is gone', async () => {
    const { model } = setup();
    const shown = await openYogurt(model);
    model.setQuantity(shown.kalaList[0], '1');
    await store().pruneReference('havaleBaz', []);
    await model.save();
    expect(model.chosen()).toBeNull();
    expect(model.error()).toBe('حواله پیدا نشد.');
  });

  it('takes a refused slip out of the queue through the approval path, and says when its row is gone', async () => {
    const { model, deps } = setup();
    const slip = makeGhabz('h1', [['l1', '1']], { syncStatus: 'error', serverMessage: 'رد شد' });
    await store().saveGhabzWithOutbox(slip, makeOutboxRow('ghabz', slip.clientUuid, { status: 'error' }));
    await model.load();
    const [row] = await store().listOutbox();
    await model.remove(model.slips()[0]);
    expect(deps.deleteOutboxItem).toHaveBeenCalledWith(row.id);

    vi.mocked(deps.deleteOutboxItem).mockResolvedValueOnce({ ok: false, message: 'فقط ردیفهای خطادار حذف میشوند.' });
    await model.remove(model.slips()[0]);
    expect(model.error()).toBe('فقط ردیفهای خطادار حذف میشوند.');

    await store().removeOutbox(row.id!);
    await model.remove(model.slips()[0]);
    expect(model.error()).toBe(ROW_NOT_FOUND);
  });

  it('prints with the draft and the warehouse, and reports a failed print', async () => {
    const { model, deps, printed } = setup();
    await openYogurt(model);
    model.setQuantity(yogurt.kalaList[1], '0.5');
    await model.save();
    await model.print(model.slips()[0]);
    expect(printed[0]).toMatchObject({ shomareGhabz: 'P2-1', anbarName: 'انبار مرکزی', lines: [{ kalaName: 'پنیر', teadad: '0.5' }] });

    vi.mocked(deps.printExitSlip).mockRejectedValueOnce(new Error('offline'));
    await model.print(model.slips()[0]);
    expect(model.error()).toBe(PRINT_FAILED);
    expect(await store().allGhabz()).toHaveLength(1);
  });
});
