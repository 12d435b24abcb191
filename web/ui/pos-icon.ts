import { ChangeDetectionStrategy, Component, computed, input } from '@angular/core';

/** The application's line icons: one path each on a 24 by 24 grid. */
export const paths: Readonly<Record<string, string>> = Object.freeze({
  lock: 'M6 10h12v11H6V10 M8 10V6a4 4 0 0 1 8 0v4 M12 14v3',
  logout: 'M9 21H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h4 M16 17l5-5-5-5 M21 12H9',
  key: 'M14 7a5 5 0 1 1-10 0 5 5 0 0 1 10 0 M12 11l9 9 M17 16l2-2 M19 18l2-2',
  globe: 'M21 12a9 9 0 1 1-18 0 9 9 0 0 1 18 0 M3 12h18 M12 3a19 19 0 0 1 0 18 19 19 0 0 1 0-18',
  arrow: 'M20 12H4 M10 6l-6 6 6 6',
  grid: 'M3 3h7v7H3V3 M14 3h7v7h-7V3 M3 14h7v7H3v-7 M14 14h7v7h-7v-7',
  cart: 'M2 3h3l3 13h11l3-10H6 M10 20h.01 M18 20h.01',
  customer: 'M16 21v-2a4 4 0 0 0-4-4H6a4 4 0 0 0-4 4v2 M13 6a4 4 0 1 1-8 0 4 4 0 0 1 8 0 M17 4a4 4 0 0 1 0 8 M22 21v-2a4 4 0 0 0-3-4',
  table: 'M4 5h16v12H4V5 M6 17v4 M18 17v4 M1 8v6 M23 8v6',
  wallet: 'M3 6h17v15H3V6 M3 6V3h14v3 M15 11h7v6h-7v-6 M18 14h.01',
  chart: 'M3 3v18h18 M7 15v-4 M12 15V7 M17 15V4',
  sync: 'M20 7a9 9 0 0 0-15-2L2 8 M2 3v5h5 M4 17a9 9 0 0 0 15 2l3-3 M22 21v-5h-5',
  settings: 'M12 8a4 4 0 1 1 0 8 4 4 0 0 1 0-8 M9 2h6l1 4 4 1 2 5-2 5-4 1-1 4H9l-1-4-4-1-2-5 2-5 4-1 1-4',
  milk: 'M9 2h6v3l2 4v12H7V9l2-4V2 M9 5h6 M9 10v8',
  drink: 'M5 8h14l-2 13H7L5 8 M6 11h12 M12 8l2-5 4-1',
  basket: 'M3 9h18l-2 12H5L3 9 M7 9l4-7 M17 9l-4-7 M9 13v4 M15 13v4',
  snack: 'M6 2l2 1 2-1 2 1 2-1 2 1 2-1v20l-2-1-2 1-2-1-2 1-2-1-2 1V2 M8 7h8v10H8V7',
  spray: 'M9 2h8v3h-4v3l4 3v11H7V11l3-3V5H9V2 M17 3h3 M17 6h3 M10 13v6',
  more: 'M4 12h.01 M12 12h.01 M20 12h.01',
  trash: 'M3 6h18 M9 6V3h6v3 M5 6l1 15h12l1-15 M10 10v7 M14 10v7',
  search: 'M21 21l-6-6 M17 10a7 7 0 1 1-14 0 7 7 0 0 1 14 0',
  box: 'M12 3l9 5v9l-9 5-9-5V8l9-5 M3 8l9 5 9-5 M12 13v9',
  printer: 'M6 9V3h12v6 M6 18H3V9h18v9h-3 M6 14h12v8H6v-8 M17 12h.01',
  receipt: 'M6 2h9l4 4v16H6V2 M14 2v5h5 M9 11h7 M9 15h7 M9 18h4',
  help: 'M21 12a9 9 0 1 1-18 0 9 9 0 0 1 18 0 M9.5 9a2.5 2.5 0 0 1 5 0c0 2-2.5 2-2.5 4 M12 17h.01',
  barcode: 'M3 4v16 M6 4v16 M9 4v16 M13 4v16 M16 4v16 M20 4v16',
  camera: 'M3 8h4l2-3h6l2 3h4v12H3V8 M16 13.5a4 4 0 1 1-8 0 4 4 0 0 1 8 0',
  flash: 'M13 2L4 14h7l-1 8 9-12h-7l1-8',
});

/** The path of an icon; a name outside the set (or an empty entry) draws the box. */
export function iconPath(name: string): string {
  return (Object.hasOwn(paths, name) && paths[name]) || paths['box'];
}

/** One line icon, stroked in the current text colour; size it through the element's width and height. */
@Component({
  selector: 'app-pos-icon',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.6"
         stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">
      <path [attr.d]="d()" />
    </svg>
  `,
  styles: `
    :host {
      display: inline-flex;
      align-items: center;
      justify-content: center;
      flex-shrink: 0;
      width: 24px;
      height: 24px;
    }
    svg {
      width: 100%;
      height: 100%;
    }
  `,
})
export class PosIconComponent {
  readonly name = input('box');

  protected readonly d = computed(() => iconPath(this.name()));
}
