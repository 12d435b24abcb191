import { ChangeDetectionStrategy, Component, input, output } from '@angular/core';

import type { Kala } from '../../../store';

/** Stands for the strip of favourite products until it exists; shows nothing. */
@Component({
  selector: 'app-favourites-strip',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: '',
})
export class FavouritesStripComponent {
  readonly kalaList = input<readonly Kala[]>([]);
  readonly loading = input(false);
  readonly pick = output<Kala>();
}
