import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { CardChargeLoop, SPARE_TOO_LARGE, spareUseText, type CardOverlayState } from './card-charge-loop';
import { CardOverlayComponent } from './card-overlay';
import { until } from './testing/card-bed';

const page = { focused: 0 };

@Component({
  imports: [CardOverlayComponent],
  template: `<button class="page-button">page</button><app-card-overlay [loop]="loop" (closed)="focusPage()" />`,
})
class Host {
  readonly loop = new CardChargeLoop({ cardReader: {} as never, orderRefs: {} as never, posDevices: () => [] });
  focusPage(): void {
    page.focused += 1;
  }
}

function key(target: EventTarget, name: string): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true });
  target.dispatchEvent(event);
  return event;
}

describe('CardOverlayComponent', () => {
  let pageKeys: string[];
  const onPageKey = (e: KeyboardEvent) => pageKeys.push(e.key);

  beforeEach(() => {
    pageKeys = [];
    page.focused = 0;
    document.addEventListener('keydown', onPageKey);
  });
  afterEach(() => document.removeEventListener('keydown', onPageKey));

  async function render(state: CardOverlayState | null) {
    const fixture = TestBed.createComponent(Host);
    const loop = fixture.componentInstance.loop;
    loop.cardState.set(state);
    await fixture.whenStable();
    const el = fixture.nativeElement as HTMLElement;
    const dialog = () => el.querySelector<HTMLElement>('[role="dialog"]');
    const text = () =>
      [...(dialog()?.querySelectorAll('h2, p, label span, button') ?? [])]
        .map((node) => node.textContent!.replace(/\s+/g, ' ').trim())
        .join(' ');
    const buttons = () => [...(dialog()?.querySelectorAll('button') ?? [])].map((b) => b.textContent?.trim());
    return { fixture, loop, el, dialog, text, buttons };
  }

  it.each([
    ['waiting', 'کارت را روی کارتخوان بکشید', [], [
      'مبلغ ۱,۲۵۰,۰۰۰ ریال به کارتخوان «ملت» فرستاده شد. منتظر پرداخت مشتری و پاسخ بانک…',
      'تا پاسخ کارتخوان این پنجره باز میماند؛ برنامه را نبندید.',
    ]],
    ['failed', 'پرداخت انجام نشد', ['بستن (Esc)'], [
      '<b>رد شد</b> مبلغی کسر نشده است. میتوانید دوباره «ثبت و پرداخت» را بزنید یا روش پرداخت را عوض کنید.',
    ]],
    ['uncertain', 'نتیجهٔ پرداخت نامشخص است', ['پرداخت انجام شده — ثبت فروش', 'پرداخت انجام نشده', 'بعداً بررسی میکنم'], [
      '<b>رد شد</b> ممکن است مبلغ ۱,۲۵۰,۰۰۰ ریال کسر شده باشد. پیش از هر کاری آخرین تراکنش را روی خود کارتخوان (یا رسید چاپی آن) بررسی کنید؛ برنامه این پرداخت را خودکار تکرار نمیکند.',
      'شمارهٔ مرجع/پیگیری روی رسید کارتخوان (اگر پرداخت انجام شده)',
    ]],
    ['paid', 'پرداخت کارتخوان انجام شد', ['بستن (Esc)'], [
      'مبلغ ۱,۲۵۰,۰۰۰ ریال با کارتخوان «ملت» پرداخت شد (مرجع R77).',
      'این پرداخت برای سبد «میز ۴» است؛ برای ثبت فروش، همان سبد را باز کنید و با همین مبلغ و همین کارتخوان «ثبت و پرداخت» کنید؛ کارت دوباره کشیده نمیشود.',
    ]],
  ] as const)('the %s phase: title, texts and buttons; the message is shown as text', async (phase, title, buttonTexts, parts) => {
    const { dialog, text, buttons, el } = await render({
      phase, amount: '1250000', deviceName: 'ملت', message: '<b>رد شد</b>', reference: 'R77', cartName: 'میز ۴',
    });
    const titleEl = el.querySelector('#card-overlay-title');
    expect(titleEl?.textContent).toBe(title);
    expect(dialog()?.getAttribute('aria-labelledby')).toBe('card-overlay-title');
    expect(buttons()).toEqual(buttonTexts);
    for (const part of parts) expect(text()).toContain(part);
    expect(dialog()?.querySelector('.message b')).toBeNull();
  });

  it.each([
    ["the cart's own", undefined, 'برای ثبت فروش، همین مبلغ را با کارت و همین کارتخوان دوباره «ثبت و پرداخت» کنید؛ کارت دوباره کشیده نمیشود.'],
    ['of a cart no longer open', null,
      'سبدی که این پرداخت برای آن بود دیگر باز نیست و هیچ «ثبت و پرداختی» آن را برنمیدارد؛ این پرداخت را در «تنظیمات ← اتصال کارتخوان» به مشتری برگردانید.'],
  ])('an approval %s says so, and only the cart\'s own says the card is not swiped again', async (_name, cartName, part) => {
    const { text } = await render({ phase: 'paid', amount: '5000', deviceName: 'ملت', message: null, reference: 'R1', ...(cartName === undefined ? {} : { cartName }) });
    expect(text()).toContain(part);
    expect(text().includes('کارت دوباره کشیده نمیشود')).toBe(cartName === undefined);
  });

  it('an answer in doubt that could not be written says the card may have been charged, never that the payment failed', async () => {
    const { text, el } = await render({ phase: 'failed', amount: '5000', deviceName: 'ملت', message: 'بدون مرجع', afterError: true, inDoubt: true });
    expect(el.querySelector('#card-overlay-title')?.textContent).toBe('پاسخ کارتخوان ثبت نشد');
    expect(text()).toContain('ممکن است مبلغ ۵,۰۰۰ ریال کسر شده باشد.');
    expect(text()).not.toContain('پرداخت انجام نشد');
  });

  it('nothing shows without a state; the failed phase after an error asks to check the terminal', async () => {
    const { fixture, loop, dialog, text } = await render(null);
    expect(dialog()).toBeNull();
    loop.cardState.set({ phase: 'failed', amount: '5000', deviceName: 'ملت', message: 'DatabaseClosedError', afterError: true });
    await fixture.whenStable();
    expect(text()).toContain('DatabaseClosedError پیش از هر تلاش دوباره، آخرین تراکنش را روی خود کارتخوان بررسی کنید.');
    expect(text()).not.toContain('مبلغی کسر نشده است');
  });

  it('no key reaches the page while it shows; Escape closes only the failed and paid phases', async () => {
    const { fixture, loop, el, dialog } = await render({ phase: 'waiting', amount: '5000', deviceName: 'ملت', message: null });
    const pageButton = el.querySelector<HTMLButtonElement>('.page-button')!;
    expect(key(pageButton, 'F2').defaultPrevented).toBe(true);
    key(document.body, 'Escape');
    expect(pageKeys).toEqual([]);
    expect(loop.cardState()?.phase).toBe('waiting');

    loop.cardState.set({ phase: 'uncertain', amount: '5000', deviceName: 'ملت', message: null });
    await fixture.whenStable();
    const field = dialog()!.querySelector('input')!;
    // Typing inside the overlay keeps its default action, yet the page never sees the key.
    expect(key(field, '7').defaultPrevented).toBe(false);
    key(field, 'Escape');
    expect([pageKeys, loop.cardState()?.phase]).toEqual([[], 'uncertain']);

    loop.cardState.set({ phase: 'failed', amount: '5000', deviceName: 'ملت', message: 'x' });
    await fixture.whenStable();
    key(document.body, 'Escape');
    expect([loop.cardState(), page.focused, pageKeys]).toEqual([null, 1, []]);
    key(document.body, 'F2');
    expect(pageKeys).toEqual(['F2']);

    loop.cardState.set({ phase: 'paid', amount: '5000', deviceName: 'ملت', message: null, reference: 'R1' });
    await fixture.whenStable();
    key(document.body, 'Escape');
    expect([loop.cardState(), page.focused]).toEqual([null, 2]);
  });

  it('the spare phase names the charge, offers it as a row only when usable, and Escape stops the sale', async () => {
    const { fixture, loop, dialog, text, buttons } = await render({ phase: 'spare', amount: '300000', deviceName: 'ملت', message: spareUseText('300000'), usable: true });
    const decisions: string[] = [];
    vi.spyOn(loop, 'decideSpare').mockImplementation((d) => void decisions.push(d));
    expect(text()).toContain('این سبد پرداخت کارتخوانِ ثبتنشده دارد برای این سبد ۳۰۰,۰۰۰ ریال با کارتخوان «ملت» پرداخت شده که در هیچ فاکتوری ثبت نشده است.');
    expect(text()).toContain(spareUseText('300000'));
    expect(buttons()).toEqual(['استفاده در این فاکتور', 'پرداخت تازه', 'انصراف (Esc)']);
    await until(() => expect(document.activeElement?.textContent?.trim()).toBe('استفاده در این فاکتور'));
    for (const button of dialog()!.querySelectorAll('button')) button.click();
    key(document.body, 'Escape');
    expect([decisions, pageKeys]).toEqual([['use', 'anew', 'cancel', 'cancel'], []]);

    loop.cardState.set({ phase: 'spare', amount: '300000', deviceName: 'ملت', message: SPARE_TOO_LARGE, usable: false });
    await fixture.whenStable();
    expect(buttons()).toEqual(['پرداخت تازه', 'انصراف (Esc)']);
  });

  it('the uncertain phase takes the typed reference, hands each button\'s decision and starts in the field', async () => {
    const { fixture, loop, dialog } = await render({ phase: 'uncertain', amount: '5000', deviceName: 'ملت', message: null });
    const decisions: string[] = [];
    vi.spyOn(loop, 'decideCard').mockImplementation((d) => void decisions.push(d));
    const field = dialog()!.querySelector('input')!;
    await until(() => expect(document.activeElement).toBe(field));
    expect([field.dir, field.inputMode]).toEqual(['ltr', 'numeric']);
    field.value = '12345';
    field.dispatchEvent(new Event('input'));
    expect(loop.cardRefInput()).toBe('12345');
    for (const button of dialog()!.querySelectorAll('button')) button.click();
    expect(decisions).toEqual(['paid', 'notPaid', 'later']);

    loop.cardState.set({ phase: 'failed', amount: '5000', deviceName: 'ملت', message: 'x' });
    await fixture.whenStable();
    await until(() => expect(document.activeElement?.textContent?.trim()).toBe('بستن (Esc)'));
  });
});
