import { booleanAttribute, ChangeDetectionStrategy, Component, input } from '@angular/core';

/** A spinner card that covers its positioned ancestor, or with `fixed` the whole window, while loading. */
@Component({
  selector: 'app-loading-overlay',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { '[class.is-fixed]': 'fixed()' },
  template: `
    <div class="card" role="status" aria-live="polite">
      <span class="spinner" aria-hidden="true"></span>
      <span>{{ label() }}</span>
    </div>
  `,
  styles: `
    :host {
      position: absolute;
      inset: 0;
      z-index: 40;
      display: flex;
      align-items: center;
      justify-content: center;
      background: color-mix(in srgb, var(--pos-bg) 72%, transparent);
      animation: overlay-in .15s ease-out;
    }
    :host(.is-fixed) {
      position: fixed;
      z-index: 70;
    }
    .card {
      display: flex;
      align-items: center;
      gap: 12px;
      padding: 14px 20px;
      border: 1px solid var(--pos-border);
      border-radius: 12px;
      background: var(--pos-surface);
      color: var(--pos-text);
      font-size: 14px;
      box-shadow: 0 12px 40px #0000002e;
    }
    .spinner {
      width: 22px;
      height: 22px;
      border: 3px solid var(--pos-border);
      border-top-color: var(--pos-primary);
      border-radius: 50%;
      animation: overlay-spin .8s linear infinite;
    }
    @media (prefers-reduced-motion: reduce) {
      .spinner {
        animation-duration: 2.4s;
      }
    }
    @keyframes overlay-in {
      from {
        opacity: 0;
      }
    }
    @keyframes overlay-spin {
      to {
        transform: rotate(360deg);
      }
    }
  `,
})
export class LoadingOverlayComponent {
  readonly label = input('در حال بارگذاری…');
  readonly fixed = input(false, { transform: booleanAttribute });
}
