import { defaultServer } from '../host-bridge/host-bridge';

export type InstallerOs = 'windows' | 'mac' | 'android' | 'linux';

export interface Installer {
  os: InstallerOs;
  label: string;
  file: string;
}

/** The installers offered for download, in the order they are listed. */
export const INSTALLERS: readonly Installer[] = [
  { os: 'windows', label: 'ویندوز', file: 'Sormelin-POS-offline-setup.exe' },
  { os: 'windows', label: 'ویندوز (سبک، با اینترنت)', file: 'Sormelin-POS-setup.exe' },
  { os: 'mac', label: 'مک', file: 'Sormelin-POS.dmg' },
  { os: 'android', label: 'اندروید', file: 'Sormelin-POS.apk' },
  { os: 'linux', label: 'لینوکس (AppImage)', file: 'Sormelin-POS.AppImage' },
  { os: 'linux', label: 'لینوکس (deb)', file: 'Sormelin-POS.deb' },
];

/** Installers and the update manifest live on the update server, which is the product's default server. */
export const DOWNLOAD_BASE = `${new URL(defaultServer).origin}/desktop/`;

/** The visitor's system from the user-agent text, or null when it names none we offer. */
export function detectOs(userAgent: string | null | undefined): InstallerOs | null {
  const ua = (userAgent ?? '').toLowerCase();
  if (ua.includes('android')) return 'android';
  if (ua.includes('windows')) return 'windows';
  if ((ua.includes('macintosh') || ua.includes('mac os x')) && !ua.includes('iphone') && !ua.includes('ipad')) return 'mac';
  if (ua.includes('linux')) return 'linux';
  return null;
}

/** The installer list with the visitor's own system first, each group keeping the list order. */
export function installersFor(os: InstallerOs | null, list: readonly Installer[] = INSTALLERS): Installer[] {
  if (!os) return [...list];
  return [...list.filter((i) => i.os === os), ...list.filter((i) => i.os !== os)];
}
