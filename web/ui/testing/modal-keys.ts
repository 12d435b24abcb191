/**
 * Keys as the keyboard sends them, for the tests of modal dialogs. Only the real browser run sends
 * trusted keys, which press a focused button and move the focus on Tab; jsdom does neither.
 */
export const inBrowser = !navigator.userAgent.includes('jsdom');

export async function pressKeys(keys: string): Promise<void> {
  const { userEvent } = await import('vitest/browser');
  await userEvent.keyboard(keys);
}

/** Puts the focus on the control and presses Enter there. */
export async function enterOn(control: HTMLElement): Promise<void> {
  control.focus();
  await pressKeys('{Enter}');
}

/** Tabs forwards, then backwards, more times than the dialog has controls; the focus never leaves it. */
export async function expectTabStaysInside(dialog: HTMLElement): Promise<void> {
  const rounds = dialog.querySelectorAll('button, input, select, textarea, a[href]').length + 2;
  for (const keys of ['{Tab}', '{Shift>}{Tab}{/Shift}']) {
    for (let i = 1; i <= rounds; i++) {
      await pressKeys(keys);
      expect(dialog.contains(document.activeElement), `${keys} number ${i} left the dialog`).toBe(true);
    }
  }
}
