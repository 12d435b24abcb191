// Debian's Chromium and the flags every headless run here uses: no sandbox (root), and no
// background connections, which this machine's closed network would refuse.
export const CHROMIUM_PATH = process.env.CHROME_BIN ?? '/usr/bin/chromium';
export const CHROMIUM_FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];
