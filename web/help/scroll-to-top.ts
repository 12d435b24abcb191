/**
 * The nearest ancestor that scrolls vertically. Inside the shell that is its main area, not the
 * window: scrolling the window would move the top bar instead of the page.
 */
export function scrollParent(el: Element): Element | null {
  const view = el.ownerDocument.defaultView;
  for (let node = el.parentElement; node; node = node.parentElement) {
    const overflow = view?.getComputedStyle(node).overflowY;
    if ((overflow === 'auto' || overflow === 'scroll') && node.scrollHeight > node.clientHeight) return node;
  }
  return el.ownerDocument.scrollingElement;
}

/** Scrolls the element's scroll container until the element's top meets the container's top. */
export function scrollToTop(el: Element, behavior: ScrollBehavior): void {
  const container = scrollParent(el);
  if (!container) return;
  const doc = el.ownerDocument;
  const viewTop = container === doc.scrollingElement ? 0 : container.getBoundingClientRect().top;
  const top = container.scrollTop + el.getBoundingClientRect().top - viewTop;
  container.scrollTo({ top, behavior });
}
