// The opening of a shift with its float: what it stores and audits, its messages and a second press.
import type { Shift } from '../store';
import { makeShift } from '../store/testing/fixtures';
import { OPEN_FAILED } from './shift-float';
import { deferred, useShiftPageBed } from './testing/shift-page-bed';

const setUp = useShiftPageBed();

describe('opening', () => {
  it('opens with the typed float, audits it and resets the field; an empty field opens with 0', async () => {
    const { deps, current, model, audits } = setUp();
    current.set(null);
    model.float.onMojodiChange('۵۰۰٬۰۰۰');
    await model.float.openShift();
    expect(deps.openShift).toHaveBeenLastCalledWith('500000');
    expect(audits).toEqual([['shift_open', 'shift', 'sh2', { mojodiAvalie: '500000' }]]);
    expect(model.float.mojodiAvalie()).toBe('0');

    current.set(null);
    model.float.onMojodiChange('');
    await model.float.openShift();
    expect(deps.openShift).toHaveBeenLastCalledWith('0');
  });

  it('a failed opening says so; a failed audit after the opening does not', async () => {
    const { deps, current, model } = setUp();
    current.set(null);
    deps.openShift.mockRejectedValueOnce(new Error('QuotaExceededError'));
    model.float.onMojodiChange('1000');
    await model.float.openShift();
    expect([model.float.openError(), model.float.mojodiAvalie()]).toEqual([OPEN_FAILED, '1000']);

    deps.audit.mockRejectedValueOnce(new Error('audit store full'));
    await model.float.openShift();
    expect([model.float.openError(), model.float.mojodiAvalie()]).toEqual([null, '0']);
    expect(console.error).toHaveBeenCalledWith(expect.stringMatching(/^\[shift\]/), expect.anything());
  });

  it('a second press while the opening runs writes one audit event', async () => {
    const { deps, model, audits } = setUp();
    const slow = deferred<Shift>();
    deps.openShift.mockReturnValueOnce(slow.promise);
    const first = model.float.openShift();
    await model.float.openShift();
    slow.resolve(makeShift({ clientUuid: 'sh3' }));
    await first;
    expect([deps.openShift.mock.calls.length, audits.length]).toEqual([1, 1]);
  });
});
