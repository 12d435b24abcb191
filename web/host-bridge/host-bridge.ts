// The web UI's one way to the host: where the page runs, the Android print bridge, the fetch
// bridge and the typed host commands. Every other part of the web UI goes through this module.

import { createBridgedFetch } from './fetch-bridge';
import { createHostCommands } from './host-commands';
import { type Invoke, type ShellObject, makeInvoke } from './shell';
import { createShellFetch } from './shell-fetch';

export { Channel, Resource, type Invoke } from './shell';
export { localShellHostPattern } from './fetch-bridge';
export type { CardReaderOutcome, CardSaleState, PrinterInfo } from './host-commands';

/**
 * The vendor's host name, given by the build (SORMELIN_VENDOR_HOST): the host's update address and
 * the one server its URL opener may open follow the same setting. A bundle made without it (a test
 * or benchmark page) has the one the register ships with.
 */
declare const SORMELIN_VENDOR_HOST: string | undefined;
const vendorHost = typeof SORMELIN_VENDOR_HOST === 'string' ? SORMELIN_VENDOR_HOST : 'zimbrel.example';

/** The vendor's server, offered as the server address of a new installation. */
export const defaultServer = `https://${vendorHost}`;

/** The print object the Android packaging puts into the page. */
export interface SorPrintBridge {
  print(html: string, widthMm: number): unknown;
}

/** The globals the module reads; the page's window in the app, a fake in tests. */
export interface BridgeWindow {
  __SORMELIN__?: ShellObject;
  SorPrint?: SorPrintBridge;
  fetch: typeof fetch;
  navigator: { userAgent: string };
  location: { origin: string };
}

export const notInShell = 'desktop shell not available';

export function createHostBridge(win: BridgeWindow | undefined) {
  const shell = win?.__SORMELIN__;
  const isDesktopShell = !!shell;
  const invoke: Invoke = shell ? makeInvoke(shell) : () => Promise.reject(notInShell);
  let fetchBridgeInstalled = false;

  return {
    isDesktopShell,
    isAndroidShell: isDesktopShell && /android/i.test(win?.navigator.userAgent ?? ''),
    invoke,

    androidPrint(html: string, widthMm: number): void {
      const bridge = win?.SorPrint;
      if (!bridge) throw new Error('SorPrint bridge missing');
      bridge.print(html, widthMm);
    },

    installFetchBridge(): void {
      if (!win || !shell || fetchBridgeInstalled) return;
      fetchBridgeInstalled = true;
      const previousFetch = win.fetch.bind(win);
      win.fetch = createBridgedFetch(previousFetch, createShellFetch(invoke), win.location.origin);
    },

    ...createHostCommands(invoke),
  };
}

const bridge = createHostBridge(
  typeof window === 'undefined' ? undefined : (window as unknown as BridgeWindow),
);

export const isDesktopShell = bridge.isDesktopShell;
export const isAndroidShell = bridge.isAndroidShell;
export const invoke = bridge.invoke;
export const androidPrint = bridge.androidPrint;
export const installFetchBridge = bridge.installFetchBridge;
export const listPrinters = bridge.listPrinters;
export const printerInfo = bridge.printerInfo;
export const printRaw = bridge.printRaw;
export const cardReaderSale = bridge.cardReaderSale;
export const cardReaderProbe = bridge.cardReaderProbe;
export const cardReaderSaleState = bridge.cardReaderSaleState;
export const invokePrintHtml = bridge.invokePrintHtml;
export const sleptSinceBoot = bridge.sleptSinceBoot;
