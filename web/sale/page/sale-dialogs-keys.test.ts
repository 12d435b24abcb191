// The sale page's smaller dialogs with trusted keys, in the real browser: each takes the focus when
// it opens, Tab never leaves it, and Enter on one of its buttons does only that button.
import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';

import { enterOn, expectTabStaysInside, inBrowser } from '../../ui/testing/modal-keys';
import { OverlayBackStack } from '../../ui/overlay-back-stack';
import { POS_STORE, type Miz } from '../../store';
import { useTestStore } from '../../store/testing/fixtures';
import { TanzimatDialogComponent } from '../display-settings';
import { PorkarbordManageDialogComponent, PorkarbordService } from '../favourites';
import { ShortcutsPopoverComponent } from '../shortcuts-popover';
import { TanzimatService } from '../tanzimat';
import { LineSheetComponent, type LineDraft } from '../widgets';
import { MizTransferDialogComponent } from './tables/miz-transfer-dialog';

const tables = [{ id: '1', name: 'میز ۲' }, { id: '2', name: 'میز ۳' }] as Miz[];
const draft: LineDraft = {
  mode: 'edit', kala: null, clientUuid: 'l1', name: 'پنیر', vahedName: 'عدد', mojodi: null, vazni: false,
  teadad: '2.000', mablaghVahed: '1000', takhfif: '0', tozihat: '',
} as LineDraft;

@Component({
  imports: [MizTransferDialogComponent, ShortcutsPopoverComponent, TanzimatDialogComponent, PorkarbordManageDialogComponent, LineSheetComponent],
  template: `
    <button type="button" data-page>صفحه</button>
    @switch (open()) {
      @case ('transfer') {
        <app-miz-transfer-dialog [freeTables]="tables" (pick)="events.push('pick ' + $event)" (close)="events.push('close')" />
      }
      @case ('shortcuts') {
        <app-shortcuts-popover (close)="events.push('close')" />
      }
      @case ('tanzimat') {
        <app-tanzimat-dialog (close)="events.push('close')" />
      }
      @case ('favourites') {
        <app-porkarbord-manage-dialog (close)="events.push('close')" />
      }
      @case ('sheet') {
        <app-line-sheet [draft]="draft" (save)="events.push('save')" (remove)="events.push('remove')" (cancel)="events.push('cancel')" />
      }
    }
  `,
})
class Page {
  readonly open = signal<string | null>(null);
  readonly tables = tables;
  readonly draft = draft;
  readonly events: string[] = [];
}

describe.runIf(inBrowser)('the sale page dialogs with the keyboard', () => {
  const store = useTestStore();

  async function open(name: string) {
    TestBed.configureTestingModule({
      providers: [
        provideRouter([]),
        { provide: POS_STORE, useFactory: store },
        { provide: TanzimatService, useValue: { online: () => true, current: () => ({}), show: () => true, save: async () => {} } },
        { provide: PorkarbordService, useValue: { online: () => true, groups: () => [{ id: 'g', name: 'لبنیات', tartib: 1, kalaIds: [] }] } },
        { provide: OverlayBackStack, useValue: { register: () => () => {} } },
      ],
    });
    const fixture = TestBed.createComponent(Page);
    const el = fixture.nativeElement as HTMLElement;
    el.querySelector<HTMLElement>('[data-page]')!.focus();
    fixture.componentInstance.open.set(name);
    await fixture.whenStable();
    const dialog = el.querySelector<HTMLElement>('[role=dialog]')!;
    const button = (text: string) => [...dialog.querySelectorAll('button')].find((b) => b.textContent!.trim() === text)!;
    return { fixture, el, dialog, button, events: fixture.componentInstance.events };
  }

  it.each(['transfer', 'shortcuts', 'tanzimat', 'favourites', 'sheet'])('the %s dialog takes the focus and keeps it on Tab', async (name) => {
    const { dialog } = await open(name);
    await vi.waitFor(() => expect(dialog.contains(document.activeElement)).toBe(true));
    await expectTabStaysInside(dialog);
  });

  it.each<[string, string, string[]]>([
    ['transfer', 'میز ۳', ['pick میز ۳']],
    ['transfer', 'بستن (Esc)', ['close']],
    ['shortcuts', 'بستن (Esc)', ['close']],
    ['tanzimat', 'همه پیشفرض', []],
    ['tanzimat', 'انصراف', ['close']],
    ['favourites', '+ گروه تازه', []],
    ['favourites', 'بستن', ['close']],
    ['sheet', '+', []],
    ['sheet', '\u{1F5D1} حذف', ['remove']],
  ])('in the %s dialog Enter on «%s» does only that', async (name, label, expected) => {
    const { fixture, button, events } = await open(name);
    await enterOn(button(label));
    await fixture.whenStable();
    expect(events).toEqual(expected);
  });

  it('gives the focus back to what had it when the dialog closes', async () => {
    const { fixture, el } = await open('shortcuts');
    fixture.componentInstance.open.set(null);
    await fixture.whenStable();
    expect(document.activeElement).toBe(el.querySelector('[data-page]'));
  });
});
