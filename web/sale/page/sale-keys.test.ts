import { afterEach, describe, expect, it } from 'vitest';

import { defaultBindings, type ShortcutAction } from '../shortcuts';
import { type SaleKeyDeps, SaleKeyHandling } from './sale-keys';

interface Page {
  tile?: boolean;
  lines?: boolean;
  tableMode?: boolean;
  editing?: boolean;
  blocked?: boolean;
  card?: 'waiting' | 'failed' | null;
  keys?: Partial<Record<ShortcutAction, string>>;
  /** The page refuses what was typed into a field. */
  refuses?: boolean;
}

interface Press {
  key: string;
  code?: string;
  alt?: boolean;
  /** Where the key is pressed: a text field, or the page's body. */
  inField?: boolean;
  /** On a button of a modal dialog that is not the page's own (the shell's sign-out question). */
  inDialog?: boolean;
  /** Typing before the key: into the field it is pressed in, into it and then left, or into another field. */
  typed?: 'here' | 'then left' | 'elsewhere';
}

afterEach(() => document.body.replaceChildren());

/** Presses the key on a page in the given state; gives what the page did and whether the key's own action was stopped. */
function press(
  page: Page,
  { key, code = '', alt = false, inField = false, inDialog = false, typed }: Press,
): { did: string[]; prevented: boolean } {
  const did: string[] = [];
  const keys = { ...defaultBindings(), ...page.keys };
  const record = (name: string) => () => void did.push(name);
  const deps: SaleKeyDeps = {
    cardPhase: () => page.card ?? null,
    blocked: () => page.blocked === true,
    matches: (event, action) => event.key === keys[action],
    tileLayout: () => page.tile === true,
    tableMode: () => page.tableMode === true,
    editing: () => page.editing === true,
    hasLines: () => page.lines === true,
    focusEntry: record('focusEntry'),
    focusSearchBox: record('focusSearchBox'),
    focusGridSearch: record('focusGridSearch'),
    openCustomerPicker: record('customer'),
    hold: record('hold'),
    focusHeaderDiscount: record('focusDiscount'),
    focusCashReceived: record('focusCash'),
    openPayment: record('openPayment'),
    submitNew: record('submitNew'),
    cancelSale: record('cancelSale'),
    toggleMethod: (noe) => void did.push('toggle:' + noe),
    takeTyped: (field) => {
      did.push('take:' + field.id);
      return page.refuses !== true;
    },
  };
  const keysHandling = new SaleKeyHandling(deps);
  let parent: HTMLElement = document.body;
  if (inDialog) {
    parent = parent.appendChild(document.createElement('div'));
    parent.setAttribute('role', 'dialog');
    parent.setAttribute('aria-modal', 'true');
  }
  const target = parent.appendChild(document.createElement(inField || typed ? 'input' : inDialog ? 'button' : 'div'));
  target.id = 'here';
  const other = document.body.appendChild(document.createElement('input'));
  other.id = 'other';
  const event = new KeyboardEvent('keydown', { key, code, altKey: alt, bubbles: true, cancelable: true });
  const listeners = {
    keydown: (e: Event) => keysHandling.onGlobalKeydown(e as KeyboardEvent),
    input: (e: Event) => keysHandling.onFieldInput(e),
    change: (e: Event) => keysHandling.onFieldChange(e),
  };
  for (const [type, listener] of Object.entries(listeners)) document.addEventListener(type, listener);
  if (typed) (typed === 'elsewhere' ? other : target).dispatchEvent(new Event('input', { bubbles: true }));
  if (typed === 'then left') target.dispatchEvent(new Event('change', { bubbles: true }));
  target.dispatchEvent(event);
  for (const [type, listener] of Object.entries(listeners)) document.removeEventListener(type, listener);
  return { did, prevented: event.defaultPrevented };
}

const table: Page = { lines: true };
const tile: Page = { tile: true, lines: true };

describe('sale page keys', () => {
  it.each<[string, Page, Press, string[], boolean]>([
    ['Alt+B by its physical key, on a Persian layout', table, { key: 'ذ', code: 'KeyB', alt: true, inField: true }, ['focusEntry'], true],
    ['B without Alt types', table, { key: 'b', code: 'KeyB' }, [], false],
    ['the search key in a field, table layout', table, { key: 'F2', inField: true }, ['focusSearchBox'], true],
    ['the search key, tile layout', tile, { key: 'F2' }, ['focusGridSearch'], true],
    ['F3 with search rebound', { ...table, keys: { search: 'F6' } }, { key: 'F3' }, ['focusSearchBox'], true],
    ['the rebound search key', { ...table, keys: { search: 'F6' } }, { key: 'F6' }, ['focusSearchBox'], true],
    ['the old search key once rebound', { ...table, keys: { search: 'F6' } }, { key: 'F2' }, [], false],
    ['the customer key in a field', table, { key: 'F4', inField: true }, ['customer'], true],
    ['hold', table, { key: 'F8' }, ['hold'], true],
    ['hold in table mode', { ...table, tableMode: true }, { key: 'F8' }, [], true],
    ['hold while editing a sale', { ...table, editing: true }, { key: 'F8' }, [], true],
    ['header discount, table layout', table, { key: 'F9', inField: true }, ['focusDiscount'], true],
    ['header discount, tile layout', tile, { key: 'F9' }, [], true],
    ['cash received, table layout', table, { key: 'F7' }, ['focusCash'], true],
    ['cash received, tile layout', tile, { key: 'F7' }, [], true],
    ['submit, table layout', table, { key: 'F12', inField: true }, ['submitNew'], true],
    ['submit, tile layout', tile, { key: 'F12' }, ['openPayment'], true],
    ['cancel with lines', table, { key: 'Escape' }, ['cancelSale'], false],
    ['cancel on an empty cart', { lines: false }, { key: 'Escape', inField: true }, ['focusEntry'], false],
    ['cancel in the tile layout', tile, { key: 'Escape' }, [], false],
    ['"1" outside a field', table, { key: '1' }, ['toggle:naghd'], false],
    ['"2" outside a field', table, { key: '2' }, ['toggle:pos'], false],
    ['"3" outside a field', table, { key: '3' }, ['toggle:nasie'], false],
    ['"4" outside a field', table, { key: '4' }, ['toggle:enteghal'], false],
    ['"4" in a field types', table, { key: '4', inField: true }, [], false],
    ['"1" in a field types', table, { key: '1', inField: true }, [], false],
    ['"1" in the tile layout', tile, { key: '1' }, [], false],
    ['"/" in the tile layout', tile, { key: '/' }, ['focusGridSearch'], true],
    ['"/" in the table layout is only swallowed', table, { key: '/' }, [], true],
    ['"/" in a field types', tile, { key: '/', inField: true }, [], false],
    ['Enter in the tile layout with lines', tile, { key: 'Enter' }, ['openPayment'], true],
    ['Enter in the tile layout without lines', { tile: true }, { key: 'Enter' }, [], false],
    ['Enter in a field', tile, { key: 'Enter', inField: true }, [], false],
    ['Enter in the table layout', table, { key: 'Enter' }, [], false],
    ['a key bound to hold wins over the method key', { ...table, keys: { hold: '1' } }, { key: '1', inField: true }, ['hold'], true],
    ['any key while a dialog is open', { ...table, blocked: true }, { key: 'F12' }, [], false],
    ['Enter on a button of another modal dialog, tile layout', tile, { key: 'Enter', inDialog: true }, [], false],
    ['Escape in another modal dialog', table, { key: 'Escape', inDialog: true }, [], false],
    ['submit in another modal dialog', table, { key: 'F12', inDialog: true }, [], false],
    ['Escape on a failed card charge, which is the overlay\'s', { ...table, card: 'failed' }, { key: 'Escape' }, [], false],
    ['Escape while the card charge waits', { ...table, card: 'waiting' }, { key: 'Escape' }, [], false],
    ['submit under the card overlay', { ...table, card: 'failed' }, { key: 'F12' }, [], false],
    ['submit in a field typed into: the typing is taken first', table, { key: 'F12', typed: 'here' }, ['take:here', 'submitNew'], true],
    ['submit, tile layout, in a field typed into', tile, { key: 'F12', typed: 'here' }, ['take:here', 'openPayment'], true],
    ['submit in a field whose typing is refused', { ...table, refuses: true }, { key: 'F12', typed: 'here' }, ['take:here'], true],
    ['hold in a field typed into', table, { key: 'F8', typed: 'here' }, ['take:here', 'hold'], true],
    ['hold in a field whose typing is refused', { ...table, refuses: true }, { key: 'F8', typed: 'here' }, ['take:here'], true],
    ['submit in a field already left once typed', table, { key: 'F12', typed: 'then left' }, ['submitNew'], true],
    ['submit after typing into another field', table, { key: 'F12', typed: 'elsewhere' }, ['submitNew'], true],
    ['a key that stores nothing takes no typing', table, { key: 'F4', typed: 'here' }, ['customer'], true],
  ])('%s', (_name, page, key, did, prevented) => {
    expect(press(page, key)).toEqual({ did, prevented });
  });
});
