import { InjectionToken } from '@angular/core';

import {
  invoke,
  isAndroidShell,
  isDesktopShell,
  listPrinters,
  printerInfo,
  type PrinterInfo,
} from '../../host-bridge/host-bridge';

/** What the settings page asks of the desktop shell and the web view; tests put fakes here. */
export interface SettingsHost {
  /** Inside the desktop shell (Android packaging included). */
  readonly isDesktop: boolean;
  readonly isAndroid: boolean;
  /** The web view runs on Windows: the printing options name the system after it. */
  readonly isWindows: boolean;
  appVersion(): Promise<string>;
  listPrinters(): Promise<string[]>;
  /** The driver's figures; null names the system's default printer. */
  printerInfo(printerName: string | null): Promise<PrinterInfo>;
  /** Whether the web view keeps the data through low disk space; null where it cannot tell. */
  storagePersisted: (() => Promise<boolean>) | null;
}

export const SETTINGS_HOST = new InjectionToken<SettingsHost>('SETTINGS_HOST', {
  providedIn: 'root',
  factory: () => {
    const storage = typeof navigator === 'undefined' ? undefined : navigator.storage;
    return {
      isDesktop: isDesktopShell,
      isAndroid: isAndroidShell,
      isWindows: typeof navigator !== 'undefined' && /Windows/i.test(navigator.userAgent),
      appVersion: () => invoke<string>('plugin:app|version', {}),
      listPrinters,
      printerInfo,
      storagePersisted: typeof storage?.persisted === 'function' ? () => storage.persisted() : null,
    };
  },
});
