/** What a control says while the piece behind it is not in this version yet. */
export const NOT_YET = 'این بخش هنوز در دسترس نیست.';
