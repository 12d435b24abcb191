/** The splash's text when start-up fails. */
export const START_FAILURE_TEXT = 'راه‌اندازی صندوق انجام نشد. اگر دوباره تکرار شد، با پشتیبانی تماس بگیرید.';
export const RETRY_LABEL = 'تلاش دوباره';

/**
 * Turns the boot splash into a failure notice with a retry button, so that a failed start does not
 * leave the spinner turning for ever. The retry reloads the start page, which starts everything again.
 */
export function showStartFailure(doc: Document): void {
  const splash = doc.querySelector('.boot-splash');
  if (!splash) return;
  splash.setAttribute('role', 'alert');
  splash.querySelector('i')?.remove();
  const text = splash.querySelector('span') ?? splash.appendChild(doc.createElement('span'));
  text.textContent = START_FAILURE_TEXT;
  const retry = doc.createElement('button');
  retry.type = 'button';
  retry.textContent = RETRY_LABEL;
  retry.addEventListener('click', () => doc.defaultView?.location.replace('/'));
  splash.appendChild(retry);
}
