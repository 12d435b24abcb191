import { ChangeDetectionStrategy, Component, input, output } from '@angular/core';

import type { PosDevice, ServerId } from '../../store';

/** A choice of the device's card terminals; the first option means none. */
@Component({
  selector: 'app-pos-device-select',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    <select class="pos-input terminal" (change)="choose($event)">
      <option value="" [selected]="!value()">کارتخوان…</option>
      @for (device of devices(); track device.id) {
        <option [value]="device.id" [selected]="device.id === value()">{{ device.name }}</option>
      }
    </select>
  `,
  styles: `
    :host {
      display: contents;
    }
  `,
})
export class PosDeviceSelectComponent {
  readonly devices = input<readonly PosDevice[]>([]);
  readonly value = input<ServerId | null>(null);
  readonly changed = output<ServerId | null>();

  protected choose(event: Event): void {
    this.changed.emit((event.target as HTMLSelectElement).value || null);
  }
}
