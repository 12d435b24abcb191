import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it, vi } from 'vitest';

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

describe('ModalFocusDirective on the back stack', () => {
  async function mount() {
    const places: { close: OverlayClose; options?: OverlayOptions }[] = [];
    const release = vi.fn();
    const stack = { register: vi.fn((close: OverlayClose, options?: OverlayOptions) => (places.push({ close, options }), release)) };
    TestBed.configureTestingModule({ providers: [{ provide: OverlayBackStack, useValue: stack }] });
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
