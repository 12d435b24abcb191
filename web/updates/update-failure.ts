// What the page says about a failed update. The shell's updater begins the texts of the failures
// it tells apart with their problem ("disk: cannot write …"); each gets its own advice here, and
// the shell's own words stay for the console.

export const INSTALL_FAILED = 'نصب نسخهٔ تازه انجام نشد؛ اتصال اینترنت را بررسی و دوباره تلاش کنید.';
export const INSTALL_UNSIGNED = 'فایل دریافت‌شده امضای معتبر این نسخه را نداشت و نصب نشد؛ برنامه تغییری نکرد.';
export const INSTALL_DISK =
  'نسخهٔ تازه روی دیسک نوشته نشد؛ فضای خالی دیسک و اجازهٔ نوشتن در پوشهٔ برنامه را بررسی کنید.';
export const PACKAGE_MANAGED = 'این نسخه با مدیر بسته‌ها به‌روز می‌شود.';
export const INSTALL_REFUSED = 'نصب نسخهٔ تازه انجام نشد؛ دوباره تلاش کنید.';
export const RESTART_FAILED = 'نسخهٔ تازه نصب شد ولی برنامه دوباره باز نشد؛ برنامه را ببندید و دوباره باز کنید.';

const INSTALL_TEXTS = new Map<string, string>([
  ['network', INSTALL_FAILED],
  ['signature', INSTALL_UNSIGNED],
  ['disk', INSTALL_DISK],
  ['managed', PACKAGE_MANAGED],
  ['refused', INSTALL_REFUSED],
]);

function textOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** The problem the shell named at the start of its text, if any. */
function problemOf(text: string): string | null {
  const match = /^([a-z]+): /.exec(text);
  return match ? match[1]! : null;
}

/** The text of a failed check: the package manager's note for a program this user cannot replace, else the shell's own. */
export function checkFailureText(error: unknown): string {
  const text = textOf(error);
  return problemOf(text) === 'managed' ? PACKAGE_MANAGED : text;
}

/** The banner's text for a failed install (`installed` once the new version is in place and only the restart failed). */
export function installFailureText(error: unknown, installed: boolean): string {
  if (installed) return RESTART_FAILED;
  return INSTALL_TEXTS.get(problemOf(textOf(error)) ?? '') ?? INSTALL_FAILED;
}
