// The device's keyboard shortcuts, for the sale page, the settings page and the help page. Imports
// only the store.
export { ShortcutService, type RebindAnswer } from './shortcut.service';
export {
  defaultBindings,
  layBindings,
  shortcutActions,
  typingKeyRefused,
  type ShortcutAction,
  type ShortcutActionInfo,
  type ShortcutBindings,
} from './shortcut-actions';
