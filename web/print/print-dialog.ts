/** How long the dialog path waits for "afterprint" before it counts the page as handed over. */
export const DIALOG_WAIT_MS = 4000;
/** The hidden frame stays this long after completion, so the dialog never loses its page mid-print. */
export const FRAME_LINGER_MS = 300;

/**
 * Prints one complete page through the platform's print dialog, from a hidden frame. The dialog is
 * opened from here rather than from an inline handler in the page: the host's content policy
 * refuses inline handlers in the written frame, and the dialog is the desktop's last resort.
 * Completes on the first "afterprint" or after `DIALOG_WAIT_MS`, whichever comes first; the dialog
 * itself may still be open then.
 */
export function printThroughDialog(page: Document, html: string): Promise<void> {
  const frame = page.createElement('iframe');
  Object.assign(frame.style, { position: 'fixed', right: '0', bottom: '0', width: '0', height: '0', border: '0' });
  page.body.appendChild(frame);
  const doc = frame.contentDocument;
  const win = frame.contentWindow;
  if (!doc || !win) {
    frame.remove();
    return Promise.resolve();
  }
  doc.open();
  doc.write(html);
  doc.close();
  return new Promise((resolve) => {
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      win.removeEventListener('afterprint', finish);
      setTimeout(() => frame.remove(), FRAME_LINGER_MS);
      resolve();
    };
    win.addEventListener('afterprint', finish);
    const timer = setTimeout(finish, DIALOG_WAIT_MS);
    try {
      // While the written page is still loading, engines hold the dialog until it has loaded.
      win.focus();
      win.print();
    } catch (error) {
      console.warn('[print] the print dialog could not be opened', error);
    }
  });
}
