import { Component, signal, type Type } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, onTestFinished, vi } from 'vitest';

import { ConfirmDialogComponent } from './confirm-dialog';
import { ModalFocusDirective } from './modal-focus';
import { OverlayBackStack, type OverlayClose, type OverlayOptions } from './overlay-back-stack';

/** A dialog whose cancel closes it only while `closable` holds, with a search field that hears its keys. */
@Component({
  imports: [ModalFocusDirective],
  template: `
    @if (open()) {
      <div role="dialog" aria-modal="true" [appModalFocus]="escape" [modalFollowsPage]="follows()">
        <input type="search" (keydown.escape)="heard.push('field')" />
      </div>
    }
  `,
})
class Host {
  readonly open = signal(true);
  readonly closable = signal(true);
  readonly follows = signal(false);
  readonly heard: string[] = [];

  readonly escape = () => {
    this.heard.push('dialog');
    if (this.closable()) this.open.set(false);
  };
}

/** A stand-in for the overlay stack that keeps each place it is asked for. */
function fakeStack() {
  const places: { close: OverlayClose; options?: OverlayOptions }[] = [];
  const release = vi.fn();
  const stack = { register: vi.fn((close: OverlayClose, options?: OverlayOptions) => (places.push({ close, options }), release)) };
  TestBed.configureTestingModule({ providers: [{ provide: OverlayBackStack, useValue: stack }] });
  return { places, release };
}

describe('ModalFocusDirective on the back stack', () => {
  async function mount() {
    const { places, release } = fakeStack();
    const fixture = TestBed.createComponent(Host);
    await fixture.whenStable();
    const dialog = () => (fixture.nativeElement as HTMLElement).querySelector('[role=dialog]');
    return { fixture, host: fixture.componentInstance, places, release, dialog };
  }

  it('takes a place while the dialog is open and gives it up when it closes', async () => {
    const { fixture, host, places, release } = await mount();
    expect(places).toHaveLength(1);
    host.open.set(false);
    await fixture.whenStable();
    expect(release).toHaveBeenCalledOnce();
  });

  it("runs the dialog's own cancel on Back, no key event its focused field could hear, and says it closed", async () => {
    const { host, places, dialog } = await mount();
    dialog()!.querySelector('input')!.focus();
    expect(places[0].close('back')).toBe(true);
    expect(host.heard).toEqual(['dialog']);
    expect(dialog()).toBeNull();
  });

  it('says so when the dialog cannot close now, and stays', async () => {
    const { host, places, dialog } = await mount();
    host.closable.set(false);
    expect(places[0].close('back')).toBe(false);
    expect(dialog()).not.toBeNull();
  });

  it('follows the page only when the dialog says so, and takes Escape as its cancel', async () => {
    const { fixture, host, places } = await mount();
    expect(places[0].options?.escape?.()).toBe(true);
    expect(places[0].options?.followsPage?.()).toBe(false);
    host.follows.set(true);
    await fixture.whenStable();
    expect(places[0].options?.followsPage?.()).toBe(true);
  });
});

/**
 * Overlays that are no dialog: a sheet that is a state of an element always in the page, and a
 * menu in a `<details>` that closes on a click outside it.
 */
@Component({
  imports: [ModalFocusDirective],
  template: `
    <input class="page" />
    <div class="sheet" [appModalFocus]="closeSheet" modalTrap="false" [modalEscape]="sheetEscape()" [modalOpen]="sheet()">
      <input class="field" />
    </div>
    <details #more (toggle)="menu.set(more.open)" [appModalFocus]="closeMenu" modalTrap="false" modalOutside [modalOpen]="menu()">
      <summary>بخشها</summary>
      <div class="panel">منو</div>
    </details>
  `,
})
class InPage {
  readonly sheet = signal(false);
  readonly sheetEscape = signal(true);
  readonly closable = signal(true);
  readonly menu = signal(false);
  readonly why: string[] = [];

  readonly closeSheet = (why: string) => {
    this.why.push(why);
    if (this.closable()) this.sheet.set(false);
  };
  readonly closeMenu = (why: string) => {
    this.why.push(why);
    this.details.open = false;
    this.menu.set(false);
  };
  details!: HTMLDetailsElement;
}

/** A page with a menu in a `<details>`, in the document; `toggle` opens or closes it as its summary does. */
async function mountWithMenu<T extends { details: HTMLDetailsElement }>(page: Type<T>) {
  const fixture = TestBed.createComponent(page);
  const root = fixture.nativeElement as HTMLElement;
  document.body.appendChild(root);
  onTestFinished(() => root.remove());
  const host = fixture.componentInstance;
  host.details = root.querySelector('details')!;
  await fixture.whenStable();
  const $ = <E extends Element = HTMLElement>(selector: string) => root.querySelector<E>(selector)!;
  const toggle = async (open: boolean) => {
    const toggled = new Promise((resolve) => host.details.addEventListener('toggle', resolve, { once: true }));
    host.details.open = open;
    await toggled;
    await fixture.whenStable();
  };
  return { fixture, host, $, toggle };
}

describe('ModalFocusDirective on an overlay that is no dialog', () => {
  async function mount() {
    const { places, release } = fakeStack();
    return { ...(await mountWithMenu(InPage)), places, release };
  }

  it('is an overlay only while it says it is open, and leaves the focus where it is', async () => {
    const { fixture, host, places, release, $ } = await mount();
    const page = $<HTMLInputElement>('.page');
    page.focus();
    expect(places).toHaveLength(0);
    host.sheet.set(true);
    await fixture.whenStable();
    expect(places).toHaveLength(1);
    expect(document.activeElement).toBe(page);
    expect($('.sheet').hasAttribute('tabindex')).toBe(false);
    // Focus may go to the page under it and stays there: nothing pulls it into the sheet.
    $<HTMLInputElement>('.field').focus();
    page.focus();
    await fixture.whenStable();
    await new Promise((resolve) => setTimeout(resolve));
    expect(document.activeElement).toBe(page);
    host.sheet.set(false);
    await fixture.whenStable();
    expect(release).toHaveBeenCalledOnce();
  });

  it.each([
    { why: 'back', escape: true },
    { why: 'escape', escape: false },
  ] as const)('runs its cancel on $why and says whether it closed; Escape is its own only when it says so', async ({ why, escape }) => {
    const { fixture, host, places, $ } = await mount();
    host.sheetEscape.set(escape);
    host.sheet.set(true);
    await fixture.whenStable();
    expect(places[0].options?.escape?.()).toBe(escape);
    host.closable.set(false);
    expect(places[0].close(why)).toBe(false);
    host.closable.set(true);
    expect(places[0].close(why)).toBe(true);
    expect(host.why).toEqual([why, why]);
    // The element stays in the page; it is simply no overlay now.
    expect($('.sheet')).not.toBeNull();
  });

  it('a menu takes its place while open, gives it up when its own toggle closes it, and closes on Back and Escape', async () => {
    const { host, places, release, toggle } = await mount();
    await toggle(true);
    expect(places).toHaveLength(1);
    await toggle(false);
    expect(release).toHaveBeenCalledOnce();
    await toggle(true);
    expect(places[1].close('back')).toBe(true);
    expect(host.details.open).toBe(false);
    await toggle(true);
    expect(places[2].options?.escape?.()).toBe(true);
    expect(places[2].close('escape')).toBe(true);
    expect(host.details.open).toBe(false);
    expect(release).toHaveBeenCalledTimes(3);
  });

  it('tells the stack its element and that a press outside it closes it', async () => {
    const { host, places, toggle } = await mount();
    await toggle(true);
    expect(places[0].options?.element).toBe(host.details);
    expect(places[0].options?.outside?.()).toBe(true);
    expect(places[0].close('outside')).toBe(true);
    expect(host.details.open).toBe(false);
    expect(host.why).toEqual(['outside']);
  });
});

@Component({
  imports: [ConfirmDialogComponent],
  template: `
    @if (lower()) {
      <app-confirm-dialog title="lower" (confirm)="lower.set(false)" (cancel)="cancelled.push('lower'); lower.set(false)" />
    }
    @if (upper()) {
      <app-confirm-dialog title="upper" (confirm)="upper.set(false)" (cancel)="cancelled.push('upper'); upper.set(false)" />
    }
  `,
})
class TwoQuestions {
  readonly lower = signal(true);
  readonly upper = signal(true);
  readonly cancelled: string[] = [];
}

describe('two questions one over the other on the window history', () => {
  afterEach(async () => {
    while (history.state?.posOverlay !== undefined) {
      await new Promise((resolve) => {
        window.addEventListener('popstate', resolve, { once: true });
        history.back();
      });
    }
  });

  it('one Back cancels only the upper question, the next the lower, and the page is where it was', async () => {
    history.replaceState({ navigationId: 3 }, '');
    const fixture = TestBed.createComponent(TwoQuestions);
    await fixture.whenStable();
    const questions = fixture.componentInstance;
    const back = () =>
      new Promise((resolve) => {
        window.addEventListener('popstate', resolve, { once: true });
        history.back();
      });

    await back();
    expect(questions.cancelled).toEqual(['upper']);
    await back();
    expect(questions.cancelled).toEqual(['upper', 'lower']);
    await fixture.whenStable();
    expect(history.state).toEqual({ navigationId: 3 });
  });
});

/** The menu of sections over the page, and a dialog with its own backdrop that a key opens over it. */
@Component({
  imports: [ModalFocusDirective],
  template: `
    <input class="page" (click)="heard.push('page')" />
    <details #more (toggle)="menu.set(more.open)" [appModalFocus]="closeMenu" modalTrap="false" modalOutside [modalOpen]="menu()">
      <summary>بخشها</summary>
      <div class="panel" (click)="heard.push('panel')">منو</div>
    </details>
    @if (dialog()) {
      <div class="backdrop" (click)="heard.push('backdrop'); dialog.set(false)">
        <div role="dialog" aria-modal="true" [appModalFocus]="closeDialog" (click)="$event.stopPropagation()">
          <button type="button" (click)="heard.push('party')">علی رضایی</button>
        </div>
      </div>
    }
  `,
})
class MenuAndDialog {
  readonly menu = signal(false);
  readonly dialog = signal(false);
  readonly heard: string[] = [];
  readonly closeMenu = (why: string) => {
    this.heard.push(`menu ${why}`);
    this.details.open = false;
    this.menu.set(false);
  };
  readonly closeDialog = () => this.dialog.set(false);
  details!: HTMLDetailsElement;
}

describe('presses over the open overlays, on the overlay stack', () => {
  // Every overlay closed, the stack steps back over their entries itself.
  const historyStill = () => vi.waitFor(() => expect(history.state?.posOverlay).toBeUndefined());

  async function mount() {
    const mounted = await mountWithMenu(MenuAndDialog);
    return { ...mounted, openMenu: () => mounted.toggle(true) };
  }

  it('a click outside the menu closes it and reaches nothing under it; one inside it is its own', async () => {
    const { host, openMenu, $ } = await mount();
    await openMenu();
    $('.panel').click();
    expect(host.heard).toEqual(['panel']);
    $('.page').click();
    expect(host.details.open).toBe(false);
    expect(host.heard).toEqual(['panel', 'menu outside']);
    // Once it is closed, clicks are the page's again.
    $('.page').click();
    expect(host.heard).toEqual(['panel', 'menu outside', 'page']);
    await historyStill();
  });

  it('a press in a dialog opened over the menu is the dialog\'s, and so is one on its backdrop; the menu stays open under it', async () => {
    const { fixture, host, openMenu, $ } = await mount();
    await openMenu();
    host.dialog.set(true);
    await fixture.whenStable();
    $('[role=dialog] button').click();
    expect(host.heard).toEqual(['party']);
    $('.backdrop').click();
    await fixture.whenStable();
    expect(host.heard).toEqual(['party', 'backdrop']);
    expect(host.details.open).toBe(true);
    // The dialog gone, the menu is the topmost again.
    $('.page').click();
    expect(host.heard).toEqual(['party', 'backdrop', 'menu outside']);
    await historyStill();
  });
});
