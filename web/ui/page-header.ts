import { booleanAttribute, ChangeDetectionStrategy, Component, ElementRef, computed, input, signal, viewChild } from '@angular/core';

import { ModalFocusDirective } from './modal-focus';
import { PosIconComponent } from './pos-icon';

/** The heading block at the top of every workspace page; the slot takes a headline figure or buttons. */
@Component({
  selector: 'app-page-header',
  imports: [PosIconComponent, ModalFocusDirective],
  changeDetection: ChangeDetectionStrategy.OnPush,
  // The title input must not also show as the host's native tooltip.
  host: { '[attr.title]': 'null' },
  template: `
    <header class="page-heading" [class.is-compact]="compact()">
      <div class="heading-icon"><app-pos-icon [name]="icon()" /></div>
      <div class="heading-copy">
        <span class="eyebrow">{{ 'سور ملین / ' + section() }}</span>
        <h1>{{ title() }}</h1>
        <p>{{ description() }}</p>
      </div>
      <div class="heading-extra"><ng-content /></div>
      <details class="page-help" #helpNote (toggle)="helpOpen.set(helpNote.open)"
               [appModalFocus]="closeHelp" modalTrap="false" modalOutside [modalOpen]="helpOpen()">
        <summary>راهنمای این بخش</summary>
        <div>{{ helpText() }}</div>
      </details>
    </header>
  `,
  styles: `
    :host {
      display: block;
      grid-column: 1 / -1;
    }
    .page-heading {
      position: relative;
      display: flex;
      flex-wrap: wrap;
      align-items: center;
      gap: 18px;
      padding: 6px 0 24px;
      border-bottom: 1px solid var(--border);
    }
    .heading-icon {
      display: flex;
      align-items: center;
      justify-content: center;
      flex: none;
      width: 58px;
      height: 58px;
      border: 1px solid var(--pos-border);
      border-radius: 17px;
      background: var(--pos-accent-bg);
      color: var(--pos-primary);
    }
    .heading-icon app-pos-icon {
      width: 28px;
      height: 28px;
    }
    .heading-copy {
      flex: 1;
      min-width: 200px;
    }
    .eyebrow {
      font-size: 11px;
      color: var(--muted);
    }
    h1 {
      margin: 3px 0;
      font-size: 26px;
      font-weight: 700;
      letter-spacing: -0.5px;
    }
    p {
      margin: 0;
      font-size: 13px;
      line-height: 1.8;
      color: var(--muted);
    }
    .heading-extra {
      display: flex;
      align-items: center;
      gap: 12px;
    }
    .page-help {
      font-size: 12px;
      color: var(--muted);
    }
    summary {
      display: flex;
      align-items: center;
      gap: 7px;
      min-height: 44px;
      cursor: pointer;
      list-style: none;
    }
    summary::-webkit-details-marker {
      display: none;
    }
    summary::before {
      content: '\\061F';
      display: flex;
      align-items: center;
      justify-content: center;
      width: 22px;
      height: 22px;
      border: 1px solid var(--border);
      border-radius: 50%;
      background: var(--pos-surface);
    }
    .page-help > div {
      position: absolute;
      top: 100%;
      inset-inline-end: 0;
      z-index: 30;
      max-width: 360px;
      padding: 18px;
      border: 1px solid var(--border);
      border-radius: 12px;
      background: var(--pos-surface);
      box-shadow: 0 12px 35px #24303d18;
      color: var(--text);
      line-height: 2;
    }
    @media (max-width: 650px) {
      .page-heading {
        gap: 12px;
        padding-bottom: 16px;
      }
      h1 {
        font-size: 22px;
      }
      .heading-icon {
        width: 48px;
        height: 48px;
      }
      .heading-copy {
        min-width: 160px;
      }
      .heading-extra {
        width: 100%;
      }
      .page-help > div {
        max-width: calc(100vw - 40px);
      }
    }
    .page-heading.is-compact {
      flex-wrap: nowrap;
      padding: 0 0 4px;
    }
    .is-compact :is(.eyebrow, p, .page-help, .heading-icon) {
      display: none;
    }
    .is-compact .heading-copy {
      min-width: 0;
    }
    .is-compact h1 {
      margin: 0;
      font-size: 18px;
    }
    .is-compact .heading-extra {
      flex: none;
      width: auto;
    }
  `,
})
export class PageHeaderComponent {
  readonly title = input('');
  readonly description = input('');
  readonly section = input('صندوق');
  readonly icon = input('box');
  readonly help = input('');
  readonly compact = input(false, { transform: booleanAttribute });

  protected readonly helpText = computed(() => this.help() || this.description());
  /** The help note is open: an overlay over the page, closed by Back, Escape or a click outside it. */
  protected readonly helpOpen = signal(false);
  private readonly helpNote = viewChild.required<ElementRef<HTMLDetailsElement>>('helpNote');
  protected readonly closeHelp = (): void => {
    this.helpNote().nativeElement.open = false;
    this.helpOpen.set(false);
  };
}
