// The sale screen's display-settings dialog. Imports only the shortcuts and the display settings.
export { TanzimatDialogComponent } from './display-settings-dialog';
export { displayMapToSave, displaySections, type DisplayKey, type DisplaySection } from './display-keys';
