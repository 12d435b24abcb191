// Steps the page benchmarks share: a routed page host, waiting for what the page shows, and typing
// in a search box, each keystroke timed until the page is laid out beside a floor of the caller's.
import { ApplicationRef, Component } from '@angular/core';
import { type Router, RouterOutlet } from '@angular/router';

/** The router's outlet; `shown` is the page the route shows now. */
@Component({ selector: 'bench-root', imports: [RouterOutlet], template: '<router-outlet (activate)="shown = $event" />' })
export class BenchRoot {
  shown: unknown = null;
}

/** The page of every other route: leaving the benchmarked one takes its rows away. */
@Component({ selector: 'bench-empty', template: '' })
export class EmptyPage {}

/**
 * The shell gives a list the rest of the window; here a fixed height stands in for it. With
 * `routed`, the router's host joins the page.
 */
export function layOutPage(routed: boolean): void {
  const style = document.createElement('style');
  style.textContent = 'html, body { margin: 0; height: 100%; } .list-viewport { height: 640px; }';
  document.head.append(style);
  if (routed) document.body.append(document.createElement('bench-root'));
}

/** Resolves once `check` holds, looking after every microtask turn and animation frame. */
export function until(check: () => boolean): Promise<void> {
  return new Promise((resolve) => {
    const look = () => (check() ? resolve() : requestAnimationFrame(look));
    if (check()) resolve();
    else queueMicrotask(look);
  });
}

/**
 * Opens `route` from another page `opens` times after one warm-up, timing each until its first
 * rows are laid out (`open`) and, with `settled`, until that holds too (`settled`). `floor` runs
 * beside every opening, before and after it by turns, so that neither always meets a warmer
 * engine; it is told whether this round counts.
 */
export async function timeOpens(opts: {
  router: Router;
  route: string;
  opens: number;
  rows: () => NodeListOf<Element>;
  floor: (counted: boolean) => Promise<void>;
  settled?: () => boolean;
}): Promise<{ open: number[]; settled: number[] }> {
  const open: number[] = [];
  const settled: number[] = [];
  for (let i = 0; i <= opts.opens; i++) {
    await opts.router.navigateByUrl('/elsewhere');
    await until(() => opts.rows().length === 0);
    if (i % 2 === 0) await opts.floor(i > 0);
    const start = performance.now();
    await opts.router.navigateByUrl(opts.route);
    await until(() => opts.rows().length > 0);
    void document.body.offsetHeight;
    if (i > 0) open.push(performance.now() - start);
    if (opts.settled) {
      await until(opts.settled);
      void document.body.offsetHeight;
      if (i > 0) settled.push(performance.now() - start);
    }
    if (i % 2 === 1) await opts.floor(i > 0);
  }
  return { open, settled };
}

/**
 * The time of one keystroke in a page's search box: the text put in and its input event sent,
 * until change detection has settled and the page is laid out.
 */
export async function timeKeystroke(field: HTMLInputElement, text: string, appRef: ApplicationRef): Promise<number> {
  const start = performance.now();
  field.value = text;
  field.dispatchEvent(new Event('input'));
  await appRef.whenStable();
  void document.body.offsetHeight;
  return performance.now() - start;
}

/**
 * Types each text into the field, a typist's pause apart, timing it until the page is laid out;
 * `floor` (when given) is timed beside every keystroke, before and after it by turns. The first
 * pass warms the engine up and is not counted. `most` is the most row elements seen at once.
 */
export async function timeTyping(opts: {
  field: HTMLInputElement;
  keystrokes: readonly string[];
  passes: number;
  appRef: ApplicationRef;
  rows: () => NodeListOf<Element>;
  floor?: (text: string) => void;
}): Promise<{ type: number[]; floor: number[]; most: number }> {
  const type: number[] = [];
  const floor: number[] = [];
  let most = 0;
  for (let pass = 0; pass <= opts.passes; pass++) {
    for (const [i, text] of opts.keystrokes.entries()) {
      await new Promise((resolve) => setTimeout(resolve, 60));
      const timeFloor = () => {
        if (!opts.floor) return;
        const start = performance.now();
        opts.floor(text);
        if (pass > 0) floor.push(performance.now() - start);
      };
      if (i % 2 === 0) timeFloor();
      const took = await timeKeystroke(opts.field, text, opts.appRef);
      if (pass > 0) type.push(took);
      if (i % 2 === 1) timeFloor();
      most = Math.max(most, opts.rows().length);
    }
  }
  return { type, floor, most };
}
