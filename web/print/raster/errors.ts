export const PRINTED_WIDTH_TOO_SMALL = 'printed width too small';
