/** The splash's text while the start-up upgrades the local data to this release's form. */
export const STORE_UPGRADE_TEXT = 'داده‌های محلی صندوق در حال به‌روزرسانی است؛ تا پایان آن، صندوق را نبندید.';

/**
 * Puts the upgrade text on the boot splash: on a large store the upgrade takes a while, and a
 * register closed meanwhile starts it over. Gives the function that puts the splash's own text back
 * once the upgrade has ended.
 */
export function showStoreUpgrade(doc: Document): () => void {
  const text = doc.querySelector('.boot-splash span');
  if (!text) return () => {};
  const own = text.textContent;
  text.textContent = STORE_UPGRADE_TEXT;
  return () => {
    if (text.textContent === STORE_UPGRADE_TEXT) text.textContent = own;
  };
}
