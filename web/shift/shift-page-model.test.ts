// The shift page's fields as one table: each money field and the banknote count, given what a
// cashier's hand or scanner brings, and a refused figure that stops what its card records.
import { figureRefusal, type FigureProblem } from '../text';
import { FLOAT_FIELD } from './shift-float';
import { MOVEMENT_FIELD } from './cash-movements';
import { SAYER_FIELD, countField } from './shift-close';
import type { ShiftPageModel } from './shift-page-model';
import { useShiftPageBed } from './testing/shift-page-bed';

const setUp = useShiftPageBed();

describe('shift page fields', () => {
  type Field = 'float' | 'movement' | 'coins' | 'count';
  const refusal = {
    float: (p: FigureProblem) => figureRefusal(FLOAT_FIELD, p),
    movement: (p: FigureProblem) => figureRefusal(MOVEMENT_FIELD, p),
    coins: (p: FigureProblem) => figureRefusal(SAYER_FIELD, p),
    count: (p: FigureProblem) => figureRefusal(countField(2_000_000), p, 6),
  };
  const type = (model: ShiftPageModel, field: Field, text: string) => {
    if (field === 'float') return [model.float.onMojodiChange(text), model.float.mojodiError()];
    if (field === 'movement') return [model.movement.onJabejaeiAmountChange(text), model.movement.jabejaeiAmountError()];
    if (field === 'coins') return [model.close.onSayerChange(text), model.close.sayerError()];
    return [model.close.onDenomChange(2_000_000, text), model.close.denomErrors()['2000000'] ?? null];
  };

  // Each money field of the page and the banknote count, given what a cashier's hand or scanner
  // brings: a figure read, or the refusal naming the field, with the value before kept.
  const cases: [string, string, Record<Field, string | number | FigureProblem>][] = [
    ['blank', '', { float: '0', movement: '0', coins: '0', count: 0 }],
    ['Persian digits and separator', '۵۰۰٬۰۰۰', { float: '500000', movement: '500000', coins: '500000', count: 500000 }],
    ['Arabic-Indic digits', '\u0661\u0662', { float: '12', movement: '12', coins: '12', count: 12 }],
    ['a scanned code', '6260100000011', { float: '6260100000011', movement: '6260100000011', coins: '6260100000011', count: 'tooLong' }],
    ['16 digits', '1234567890123456', { float: 'tooLong', movement: 'tooLong', coins: 'tooLong', count: 'tooLong' }],
    ['1e21', '1e21', { float: 'notPlain', movement: 'notPlain', coins: 'notPlain', count: 'notPlain' }],
    ['12.5 pasted', '12.5', { float: 'fraction', movement: 'fraction', coins: 'fraction', count: 'fraction' }],
    ['a sign', '-3', { float: 'notPlain', movement: 'notPlain', coins: 'notPlain', count: 'notPlain' }],
  ];
  const problems = new Set<unknown>(['tooLong', 'notPlain', 'fraction']);
  for (const [label, text, expected] of cases) {
    for (const field of Object.keys(expected) as Field[]) {
      it(`${field}: ${label}`, () => {
        const { model } = setUp();
        model.close.startClose();
        type(model, field, '7');
        const outcome = expected[field];
        if (problems.has(outcome)) {
          expect(type(model, field, text)).toEqual([null, refusal[field](outcome as FigureProblem)]);
          // The field's value stays the one read before, so the text as typed is not overwritten.
          expect(type(model, field, '7')).toEqual([field === 'count' ? 7 : '7', null]);
        } else {
          expect(type(model, field, text)).toEqual([outcome, null]);
        }
      });
    }
  }

  it('a refused float opens nothing, and a refused amount records no movement, each saying why by name', async () => {
    const { deps, current, model } = setUp();
    model.movement.onJabejaeiAmountChange('1234567890123456');
    model.movement.jabejaeiElat.set('بانک');
    await model.movement.submitJabejaei();
    expect(model.movement.jabejaeiError()).toBe(figureRefusal(MOVEMENT_FIELD, 'tooLong'));
    expect(deps.cashMovement).not.toHaveBeenCalled();

    current.set(null);
    model.float.onMojodiChange('123456789012345678901');
    await model.float.openShift();
    expect(model.float.openError()).toBe(figureRefusal(FLOAT_FIELD, 'tooLong'));
    expect(deps.openShift).not.toHaveBeenCalled();
  });

  it('a count that cannot be read stops the close before its question, naming the note; mended, the close goes ahead', async () => {
    const { deps, model } = setUp();
    model.close.startClose();
    model.close.onDenomChange(100_000, '3');
    model.close.onDenomChange(2_000_000, '6260100000011');
    model.close.onSayerChange('9'.repeat(400));
    model.close.requestClose();
    expect([model.close.confirmClose(), model.close.closeError()]).toEqual([false, figureRefusal(countField(2_000_000), 'tooLong', 6)]);
    await model.close.doClose();
    expect(deps.closeShift).not.toHaveBeenCalled();
    // The total counts only what was read.
    expect(model.close.countedTotal()).toBe('300000');

    model.close.onDenomChange(2_000_000, '1');
    model.close.requestClose();
    expect(model.close.closeError()).toBe(figureRefusal(SAYER_FIELD, 'tooLong'));
    model.close.onSayerChange('');
    model.close.requestClose();
    expect([model.close.confirmClose(), model.close.closeError()]).toEqual([true, null]);
    await model.close.doClose();
    expect(deps.closeShift).toHaveBeenCalledWith(expect.anything(), { 2000000: 1, 100000: 3 }, '2300000', false);
  });
});
