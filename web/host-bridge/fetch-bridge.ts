// Routing of the page's fetch calls: absolute http(s) addresses on other origins go to the
// shell's HTTP fetch, everything else to the fetch the page had before.

/** The shell's three local hosts: its command channel, its own content and its asset protocol. */
export const localShellHostPattern = /^https?:\/\/(?:ipc|app|asset)\.localhost(?:[/:?#]|$)/i;

const absoluteHttp = /^https?:\/\//i;

export function requestUrl(input: RequestInfo | URL): string {
  if (typeof input === 'string') return input;
  if (input instanceof URL) return input.href;
  return input.url;
}

export function goesThroughHost(url: string, pageOrigin: string): boolean {
  return absoluteHttp.test(url) && !url.startsWith(pageOrigin) && !localShellHostPattern.test(url);
}

export function createBridgedFetch(
  previousFetch: typeof fetch,
  shellFetch: typeof fetch,
  pageOrigin: string,
): typeof fetch {
  return (input: RequestInfo | URL, init?: RequestInit) =>
    goesThroughHost(requestUrl(input), pageOrigin)
      ? shellFetch(input, init)
      : previousFetch(input, init);
}
