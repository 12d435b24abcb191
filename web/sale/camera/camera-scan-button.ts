import { ChangeDetectionStrategy, Component, booleanAttribute, inject, input, signal } from '@angular/core';

import { PosIconComponent } from '../../ui/pos-icon';
import { CAMERA_SCAN_OFFERED } from './camera-platform';
import { CameraScannerComponent } from './camera-scanner';
import type { ScanHandler } from './scan-result';

/** Square camera button that opens the scanner; renders nothing where camera scanning is not offered. */
@Component({
  selector: 'app-camera-scan-button',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [CameraScannerComponent, PosIconComponent],
  template: `
    @if (offered) {
      <button type="button" class="scan-button" aria-label="اسکن بارکد با دوربین" title="اسکن بارکد با دوربین"
              (click)="scanning.set(true)">
        <app-pos-icon name="camera" />
      </button>
      @if (scanning()) {
        <app-camera-scanner [continuous]="continuous()" [handler]="handler()" (closed)="scanning.set(false)" />
      }
    }
  `,
  styles: `
    :host {
      display: contents;
    }
    .scan-button {
      display: inline-flex;
      align-items: center;
      justify-content: center;
      flex: none;
      width: var(--touch, 44px);
      height: var(--touch, 44px);
      padding: 0;
      border: 1px solid var(--border, #ccc);
      border-radius: var(--radius-sm, 6px);
      background: var(--surface, #fff);
      color: inherit;
      cursor: pointer;
    }
  `,
})
export class CameraScanButtonComponent {
  readonly continuous = input(true, { transform: booleanAttribute });
  readonly handler = input.required<ScanHandler>();

  protected readonly offered = inject(CAMERA_SCAN_OFFERED);
  protected readonly scanning = signal(false);
}
