// The sale page's shortcuts popover. Imports only the shortcuts.
export { ShortcutsPopoverComponent, shortcutRows, type ShortcutRow } from './shortcuts-popover';
