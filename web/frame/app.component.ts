import { ChangeDetectionStrategy, Component, DestroyRef, inject, signal } from '@angular/core';
import { NavigationCancel, NavigationEnd, NavigationError, NavigationStart, Router, RouterOutlet } from '@angular/router';

import { ReceiptPromptComponent } from './neighbours';
import { LoadingOverlayComponent } from '../ui/loading-overlay';
import { FontScaleService } from '../ui/theme/font-scale-service';

/** A slow navigation shows the progress bar after this long… */
export const PROGRESS_BAR_DELAY_MS = 80;
/** …and the full-window overlay after this long. */
export const PROGRESS_OVERLAY_DELAY_MS = 450;

/** The root of the web UI: the router outlet, the receipt question, and progress for slow navigations. */
@Component({
  selector: 'app-root',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [RouterOutlet, ReceiptPromptComponent, LoadingOverlayComponent],
  template: `
    <router-outlet />
    <app-receipt-prompt />
    @if (showBar()) {
      <div class="route-progress" role="progressbar" aria-label="در حال بارگذاری"></div>
    }
    @if (showOverlay()) {
      <app-loading-overlay fixed />
    }
  `,
  styles: `
    .route-progress {
      position: fixed;
      inset-inline: 0;
      top: 0;
      z-index: 80;
      height: 3px;
      overflow: hidden;
      background: color-mix(in srgb, var(--pos-primary) 22%, transparent);
    }
    .route-progress::after {
      content: '';
      position: absolute;
      inset-block: 0;
      inset-inline-start: -40%;
      width: 40%;
      background: var(--pos-primary);
      animation: route-progress 1.1s ease-in-out infinite;
    }
    @keyframes route-progress {
      from {
        inset-inline-start: -40%;
      }
      to {
        inset-inline-start: 100%;
      }
    }
  `,
})
export class AppComponent {
  protected readonly fontScale = inject(FontScaleService);
  readonly showBar = signal(false);
  readonly showOverlay = signal(false);
  private timers: ReturnType<typeof setTimeout>[] = [];

  constructor() {
    const subscription = inject(Router).events.subscribe((event) => {
      if (event instanceof NavigationStart) {
        this.clearTimers();
        this.timers.push(
          setTimeout(() => this.showBar.set(true), PROGRESS_BAR_DELAY_MS),
          setTimeout(() => this.showOverlay.set(true), PROGRESS_OVERLAY_DELAY_MS),
        );
      } else if (event instanceof NavigationEnd || event instanceof NavigationCancel || event instanceof NavigationError) {
        this.clearTimers();
        this.showBar.set(false);
        this.showOverlay.set(false);
      }
    });
    inject(DestroyRef).onDestroy(() => {
      subscription.unsubscribe();
      this.clearTimers();
    });
  }

  clearTimers(): void {
    for (const timer of this.timers) clearTimeout(timer);
    this.timers = [];
  }
}
