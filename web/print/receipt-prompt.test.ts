import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Location } from '@angular/common';
import { provideLocationMocks } from '@angular/common/testing';
import { NavigationEnd, Router, provideRouter } from '@angular/router';
import { filter, firstValueFrom } from 'rxjs';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { enterOn, expectTabStaysInside, inBrowser } from '../ui/testing/modal-keys';
import { OVERLAY_HISTORY_HOST } from '../ui/overlay-back-stack';
import { deferred } from '../host-bridge/fake-shell';
import { POS_PRINTER } from './pos-printer';
import { toFa } from './print-text';
import { ReceiptPromptComponent } from './receipt-prompt';
import { RECEIPT_PRINT_FAILED, ReceiptPromptService } from './receipt-prompt.service';
import { FakePosPrinter } from './testing/fake-printer';
import { makeExitSlipView, makeReceiptView } from './testing/print-fixtures';

const receipt = makeReceiptView({ shomareDastgah: 'P1-000001', mablaghKol: '1250000' });
const slip = makeExitSlipView();

@Component({ template: '' })
class Blank {}

function setup() {
  const printer = new FakePosPrinter();
  TestBed.configureTestingModule({
    providers: [
      { provide: POS_PRINTER, useValue: printer },
      provideRouter([
        { path: 'sale', component: Blank },
        { path: 'miz', component: Blank },
      ]),
      provideLocationMocks(),
      // The window's own history would carry one test's step back into the next and close its
      // question; Back is followed through the router's mocked location instead.
      { provide: OVERLAY_HISTORY_HOST, useValue: null },
    ],
  });
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  const fixture = TestBed.createComponent(ReceiptPromptComponent);
  document.body.appendChild(fixture.nativeElement);
  const prompt = TestBed.inject(ReceiptPromptService);
  const root = fixture.nativeElement as HTMLElement;
  const settle = async () => {
    await fixture.whenStable();
    fixture.detectChanges();
  };
  const buttons = () => [...root.querySelectorAll('button')];
  const labels = () => buttons().map((b) => b.textContent!.replace(/\s+/g, ' ').trim());
  const press = (key: string, repeat = false) => {
    const event = new KeyboardEvent('keydown', { key, repeat, bubbles: true, cancelable: true });
    (document.activeElement ?? document.body).dispatchEvent(event);
    return event;
  };
  return { printer, prompt, root, settle, buttons, labels, press };
}

describe('ReceiptPromptComponent', () => {
  afterEach(() => {
    vi.restoreAllMocks();
    document.body.replaceChildren();
  });

  it('goes with the page the browser leaves by Back, and stays when the app itself moves on', async () => {
    const { prompt, settle } = setup();
    const router = TestBed.inject(Router);
    // Heeds the browser's history from here on, as the app does once it has started.
    router.initialNavigation();
    await router.navigateByUrl('/sale');
    prompt.ask(receipt);
    await settle();
    // A table's sale goes on to the tables page with its question open.
    await router.navigateByUrl('/miz');
    expect(prompt.receipt()).toBe(receipt);
    const arrived = firstValueFrom(router.events.pipe(filter((event) => event instanceof NavigationEnd)));
    TestBed.inject(Location).back();
    await arrived;
    await settle();
    expect(router.url).toBe('/sale');
    expect(prompt.receipt()).toBeNull();
  });

  it('shows nothing while no receipt is asked about', async () => {
    const { root, settle } = setup();
    await settle();
    expect(root.innerHTML.replace(/<!--.*?-->/g, '')).toBe('');
  });

  it.each<{ case: string; slip: boolean; receiptDone?: boolean; labels: string[]; primary: string[] }>([
    { case: 'a receipt alone', slip: false, labels: ['بدون چاپ Esc', 'چاپ رسید Enter'], primary: ['چاپ رسید Enter'] },
    {
      case: 'a receipt with its exit slip',
      slip: true,
      labels: ['بدون چاپ Esc', 'چاپ رسید Enter', 'چاپ قبض خروج'],
      primary: ['چاپ رسید Enter'],
    },
    {
      case: 'the receipt printed, the slip not',
      slip: true,
      receiptDone: true,
      labels: ['بدون چاپ Esc', 'چاپ قبض خروج'],
      primary: ['چاپ قبض خروج'],
    },
  ])('$case: its buttons, main style and first focus', async (c) => {
    const { prompt, root, settle, buttons, labels } = setup();
    prompt.ask(receipt, c.slip ? slip : null, { receiptDone: c.receiptDone });
    await settle();
    const dialog = root.querySelector('[role="dialog"]')!;
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(root.querySelector(`#${dialog.getAttribute('aria-labelledby')}`)!.textContent).toBe('رسید چاپ شود؟');
    // A number that starts with a Latin letter and the amount after it, each in its own isolate.
    const summary = root.querySelector('.summary')!;
    expect(summary.textContent).toBe(` فاکتور ${toFa('P1-000001')} — ${toFa('1,250,000')} ریال `);
    expect([...summary.children].map((e) => [e.tagName, e.textContent])).toEqual([
      ['BDI', toFa('P1-000001')],
      ['BDI', toFa('1,250,000')],
    ]);
    expect(labels()).toEqual(c.labels);
    expect(buttons().filter((b) => b.classList.contains('pos-btn--primary')).map((b) => labels()[buttons().indexOf(b)])).toEqual(c.primary);
    expect(root.querySelector('[data-testid="print-exit-slip"]') !== null).toBe(c.slip);
    expect(labels()[buttons().indexOf(document.activeElement as HTMLButtonElement)]).toBe(c.primary[0]);
  });

  it('while printing: every button disabled, the main one saying so, focus in the dialog; after a failure the message and the main button again', async () => {
    const { printer, prompt, root, settle, buttons, labels } = setup();
    const pending = deferred<void>();
    vi.spyOn(printer, 'printReceipt').mockReturnValue(pending.promise);
    prompt.ask(receipt);
    await settle();
    buttons()[1]!.click();
    await settle();
    expect(labels()).toEqual(['بدون چاپ Esc', 'در حال آمادهسازی… Enter']);
    expect(buttons().every((b) => b.disabled)).toBe(true);
    expect(root.querySelector('[role="dialog"]')!.contains(document.activeElement)).toBe(true);

    pending.reject(new Error('paper out'));
    await settle();
    await settle();
    expect(root.querySelector('[role="alert"]')!.textContent).toBe(RECEIPT_PRINT_FAILED);
    expect(buttons().some((b) => b.disabled)).toBe(false);
    expect(document.activeElement).toBe(buttons()[1]);
  });

  describe('keys', () => {
    it('a held Enter on the dialog prints once, and every press of it is kept from the page', async () => {
      const { printer, prompt, root, settle, press } = setup();
      const pending = deferred<void>();
      const print = vi.spyOn(printer, 'printReceipt').mockReturnValue(pending.promise);
      prompt.ask(receipt, slip);
      await settle();
      root.querySelector<HTMLElement>('[role="dialog"]')!.focus();
      const events = [press('Enter'), press('Enter', true), press('Enter', true)];
      pending.resolve();
      await settle();
      events.push(press('Enter', true), press('Enter', true));
      await settle();
      expect(print).toHaveBeenCalledTimes(1);
      expect(events.every((e) => e.defaultPrevented)).toBe(true);
      expect(prompt.receiptDone()).toBe(true);
    });

    it('Escape does nothing while a print runs, and closes once it is done', async () => {
      const { printer, prompt, settle, press } = setup();
      const pending = deferred<void>();
      vi.spyOn(printer, 'printExitSlip').mockReturnValue(pending.promise);
      prompt.ask(receipt, slip, { receiptDone: true });
      await settle();
      (document.activeElement as HTMLButtonElement).click();
      press('Escape');
      expect(prompt.receipt()).toBe(receipt);
      pending.reject(new Error('paper out'));
      await settle();
      press('Escape');
      expect(prompt.receipt()).toBeNull();
    });

    it('leaves an Enter on any of its buttons to that button, and still keeps it from the page', async () => {
      const { printer, prompt, settle, buttons } = setup();
      const print = vi.spyOn(printer, 'printReceipt');
      const heard: string[] = [];
      const listener = (e: KeyboardEvent) => heard.push(e.key);
      document.addEventListener('keydown', listener, true);
      try {
        prompt.ask(receipt, slip);
        await settle();
        for (const button of buttons()) {
          const enter = new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true });
          button.dispatchEvent(enter);
          expect(enter.defaultPrevented).toBe(false);
        }
        expect([heard, print.mock.calls.length, prompt.receipt()]).toEqual([[], 0, receipt]);
      } finally {
        document.removeEventListener('keydown', listener, true);
      }
    });

    describe.runIf(inBrowser)('with the keyboard', () => {
      it.each<[string, string, { receipts: number; slips: number; open: boolean }]>([
        ['بدون چاپ Esc', 'closes without printing', { receipts: 0, slips: 0, open: false }],
        ['چاپ رسید Enter', 'prints the receipt only', { receipts: 1, slips: 0, open: true }],
        ['چاپ قبض خروج', 'prints the exit slip only', { receipts: 0, slips: 1, open: true }],
      ])('Enter on «%s» %s', async (label, _does, expected) => {
        const { printer, prompt, settle, buttons, labels } = setup();
        const receipts = vi.spyOn(printer, 'printReceipt');
        const slips = vi.spyOn(printer, 'printExitSlip');
        prompt.ask(receipt, slip);
        await settle();
        await enterOn(buttons()[labels().indexOf(label)]!);
        await settle();
        expect({ receipts: receipts.mock.calls.length, slips: slips.mock.calls.length, open: prompt.receipt() !== null }).toEqual(expected);
      });

      it('Tab and Shift+Tab stay inside the question', async () => {
        const { prompt, root, settle } = setup();
        prompt.ask(receipt, slip);
        await settle();
        await expectTabStaysInside(root.querySelector<HTMLElement>('[role="dialog"]')!);
      });
    });

    it('keeps Enter, Escape, F12 and F9 from earlier document listeners while open, and lets other keys through', async () => {
      const { prompt, settle, press } = setup();
      const heard: string[] = [];
      const listener = (e: KeyboardEvent) => heard.push(e.key);
      document.addEventListener('keydown', listener, true);
      window.addEventListener('keydown', listener);
      try {
        prompt.ask(receipt, slip, { receiptDone: true });
        await settle();
        const f12 = press('F12');
        press('F9');
        press('Escape', true);
        press('a');
        expect(f12.defaultPrevented).toBe(true);
        expect(heard).toEqual(['a', 'a']);

        prompt.close();
        await settle();
        press('F12');
        expect(heard).toEqual(['a', 'a', 'F12', 'F12']);
      } finally {
        document.removeEventListener('keydown', listener, true);
        window.removeEventListener('keydown', listener);
      }
    });
  });
});
