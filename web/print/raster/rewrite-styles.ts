/** The class of the element that stands in for the page body when a page is drawn. */
export const RENDER_ROOT_CLASS = 'rr';

const PAGE_RULE = /@page\s*\{[^{}]*\}/g;
const HTML_BODY = /(?<![\w-])html\s*,\s*body(?![\w-])/g;
// A whole CSS word: not part of a longer name such as `.body-text` or `#tbody`.
const BODY = /(?<![\w.#-])body(?![\w-])/g;

/**
 * The page's style text made to apply to the render root instead of `html` and `body`; rules
 * such as `body.tpl-bozorg` keep working because the root carries the body's class. Paper
 * rules (`@page`) mean nothing inside a picture and are dropped.
 */
export function rewriteStyles(styleTexts: readonly string[]): string {
  const root = `.${RENDER_ROOT_CLASS}`;
  return styleTexts
    .join('\n')
    .replace(PAGE_RULE, '')
    .replace(HTML_BODY, root)
    .replace(BODY, root);
}
