// Cash in and out of the drawer: what is refused, what is stored and audited, the notice and a second press.
import { AMOUNT_NEEDED, MOVEMENT_FAILED, REASON_NEEDED } from './cash-movements';
import { useShiftPageBed } from './testing/shift-page-bed';

const setUp = useShiftPageBed();

describe('cash in and out', () => {
  it.each([
    ['0', 'تنخواه', AMOUNT_NEEDED],
    ['', 'تنخواه', AMOUNT_NEEDED],
    ['50000', '   ', REASON_NEEDED],
  ])('amount %j with reason %j is refused', async (amount, reason, message) => {
    const { deps, model, audits } = setUp();
    model.movement.onJabejaeiAmountChange(amount);
    model.movement.jabejaeiElat.set(reason);
    await model.movement.submitJabejaei();
    expect(model.movement.jabejaeiError()).toBe(message);
    expect([deps.cashMovement.mock.calls.length, audits.length]).toEqual([0, 0]);
  });

  it('records the movement, audits it and resets the amount and reason, keeping the direction', async () => {
    const { deps, model, audits } = setUp();
    model.movement.jabejaeiNoe.set('khorooj');
    model.movement.onJabejaeiAmountChange('۰۲۵۰,۰۰۰');
    model.movement.jabejaeiElat.set('  خرید لوازم ');
    await model.movement.submitJabejaei();
    expect(deps.cashMovement).toHaveBeenCalledWith('khorooj', '250000', 'خرید لوازم');
    expect(audits).toEqual([['cash_out', 'jabejaeiVajh', 'j1', { mablagh: '250000', elat: 'خرید لوازم' }]]);
    expect([model.movement.jabejaeiAmount(), model.movement.jabejaeiElat(), model.movement.jabejaeiNoe(), model.movement.jabejaeiError()]).toEqual(['0', '', 'khorooj', null]);
  });

  it('says what it recorded, with the amount, until the next movement is tried', async () => {
    const { deps, model } = setUp();
    model.movement.onJabejaeiAmountChange('250000');
    model.movement.jabejaeiElat.set('خرید لوازم');
    model.movement.jabejaeiNoe.set('khorooj');
    await model.movement.submitJabejaei();
    expect(model.movement.jabejaeiNotice()).toBe('خروج وجه به مبلغ ۲۵۰,۰۰۰ ریال ثبت شد.');

    await model.movement.submitJabejaei();
    expect([model.movement.jabejaeiNotice(), model.movement.jabejaeiError()]).toEqual([null, AMOUNT_NEEDED]);
    model.movement.onJabejaeiAmountChange('1000');
    model.movement.jabejaeiElat.set('تنخواه');
    model.movement.jabejaeiNoe.set('vorood');
    await model.movement.submitJabejaei();
    expect(model.movement.jabejaeiNotice()).toBe('ورود وجه به مبلغ ۱,۰۰۰ ریال ثبت شد.');
    deps.cashMovement.mockRejectedValueOnce(new Error('store'));
    model.movement.onJabejaeiAmountChange('1000');
    model.movement.jabejaeiElat.set('تنخواه');
    await model.movement.submitJabejaei();
    expect([model.movement.jabejaeiNotice(), model.movement.jabejaeiError()]).toEqual([null, MOVEMENT_FAILED]);
  });

  it('a failed save keeps the form; a failed audit after the save still resets it, so a retry cannot record it twice', async () => {
    const { deps, model } = setUp();
    model.movement.onJabejaeiAmountChange('1000');
    model.movement.jabejaeiElat.set('x');
    deps.cashMovement.mockRejectedValueOnce(new Error('store'));
    await model.movement.submitJabejaei();
    expect([model.movement.jabejaeiError(), model.movement.jabejaeiAmount(), model.movement.jabejaeiElat()]).toEqual([MOVEMENT_FAILED, '1000', 'x']);

    deps.audit.mockRejectedValueOnce(new Error('audit'));
    await model.movement.submitJabejaei();
    expect([model.movement.jabejaeiError(), model.movement.jabejaeiAmount(), model.movement.jabejaeiElat()]).toEqual([null, '0', '']);
    expect(deps.cashMovement).toHaveBeenCalledTimes(2);
  });

  it('a double click records one movement and one audit event', async () => {
    const { deps, model, audits } = setUp();
    model.movement.onJabejaeiAmountChange('1000');
    model.movement.jabejaeiElat.set('x');
    await Promise.all([model.movement.submitJabejaei(), model.movement.submitJabejaei()]);
    expect([deps.cashMovement.mock.calls.length, audits.length]).toEqual([1, 1]);
  });
});
