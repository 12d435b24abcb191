import { ChangeDetectionStrategy, Component } from '@angular/core';

/** Stands for a page that is not available in this version yet. */
@Component({
  selector: 'app-placeholder-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `<section class="placeholder pos-card"><p>این بخش هنوز در دسترس نیست.</p></section>`,
  styles: `
    .placeholder {
      margin: 24px auto;
      max-width: 480px;
      padding: 24px;
      text-align: center;
      color: var(--muted);
    }
  `,
})
export class PlaceholderPage {}
