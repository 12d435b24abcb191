import { ElementRef, Injector, afterNextRender, effect, inject, untracked } from '@angular/core';

import type { WidgetLine } from './widget-line';

type RevealedLine = Pick<WidgetLine, 'clientUuid' | 'teadad'>;

/**
 * Tells which line of a cart to bring into sight after a change: the one line that was added or
 * whose quantity changed, or, when the whole cart changed at once (another tab, a restored cart),
 * the newest line, the one the table highlights. A removal or an edit of a price or a note shows
 * nothing new.
 */
export class LineReveal {
  private quantities = new Map<string, string>();

  next(lines: readonly RevealedLine[]): string | null {
    const before = this.quantities;
    this.quantities = new Map(lines.map((line) => [line.clientUuid, line.teadad]));
    const changed = lines.filter((line) => before.get(line.clientUuid) !== line.teadad);
    if (changed.length === 0) return null;
    return changed.length === 1 ? changed[0].clientUuid : lines[lines.length - 1].clientUuid;
  }
}

/**
 * For a component that lists cart lines, each element marked `data-line` with its line's id: after
 * every change of the lines, once it is drawn, the line it added or raised is scrolled into sight, as
 * little as it takes. Call it in the component's constructor; `skip` leaves a change alone.
 */
export function revealChangedLines(lines: () => readonly RevealedLine[], skip: () => boolean = () => false): void {
  const reveal = new LineReveal();
  const root = inject<ElementRef<HTMLElement>>(ElementRef).nativeElement;
  const injector = inject(Injector);
  effect(() => {
    const clientUuid = reveal.next(lines());
    if (!clientUuid || untracked(skip)) return;
    afterNextRender(() => {
      const line = [...root.querySelectorAll<HTMLElement>('[data-line]')].find((el) => el.dataset['line'] === clientUuid);
      line?.scrollIntoView?.({ block: 'nearest' });
    }, { injector });
  });
}
