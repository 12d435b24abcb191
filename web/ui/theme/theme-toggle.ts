import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';

import { ThemeService } from './theme-service';

/** One button that switches between the light and the dark theme. */
@Component({
  selector: 'app-theme-toggle',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    <button type="button" [attr.title]="label().title" [attr.aria-label]="label().aria" (click)="theme.toggle()">
      <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.6" aria-hidden="true">
        @if (theme.resolved() === 'dark') {
          <circle cx="12" cy="12" r="4" />
          <path d="M12 2v2m0 16v2M2 12h2m16 0h2M5 5l2 2m10 10l2 2M5 19l2-2M17 7l2-2" />
        } @else {
          <path d="M20 15A8 8 0 0 1 9 4a8 8 0 1 0 11 11Z" />
        }
      </svg>
    </button>
  `,
  styles: `
    :host {
      display: inline-flex;
    }
    button {
      display: inline-flex;
      align-items: center;
      justify-content: center;
      min-width: 44px;
      min-height: 44px;
      padding: 0;
      border: 1px solid currentColor;
      border-radius: 10px;
      background: transparent;
      color: inherit;
      opacity: .85;
    }
    button:hover {
      opacity: 1;
      background: #8795a41a;
    }
    svg {
      width: 22px;
      height: 22px;
    }
  `,
})
export class ThemeToggleComponent {
  protected readonly theme = inject(ThemeService);

  protected readonly label = computed(() =>
    this.theme.resolved() === 'dark'
      ? { title: 'تم روشن', aria: 'فعالکردن تم روشن' }
      : { title: 'تم تیره', aria: 'فعالکردن تم تیره' },
  );
}
