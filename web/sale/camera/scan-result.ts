/** What a page's scan handler answers for one code. */
export interface ScanResult {
  /** The code did what the page wanted. */
  readonly ok: boolean;
  /** Shown under the camera picture. */
  readonly message: string;
  /** Close the scanner now. */
  readonly close?: boolean;
}

export type ScanHandler = (code: string) => ScanResult | Promise<ScanResult>;

export const SCAN_HANDLER_FAILED = 'خواندن کالا ناموفق بود؛ دوباره تلاش کنید.';
