import { describe, expect, test } from 'vitest';

import { inlineImages, type FetchContent } from './inline-images';

const PNG_BYTES = new Uint8Array([0x89, 0x50, 0x4e, 0x47]);

// The page's own Blob, which its FileReader takes in every engine.
const answer = (status: number, bytes: BlobPart, type: string) => ({
  ok: status >= 200 && status < 300,
  status,
  blob: async () => new Blob([bytes], { type }),
});

function body(html: string): HTMLElement {
  return new DOMParser().parseFromString(`<body>${html}</body>`, 'text/html').body;
}

describe('inlineImages', () => {
  test('fetched images become data URLs and the rest are removed, all fetched at once', async () => {
    const asked: string[] = [];
    let open = 0;
    let mostOpen = 0;
    const fetchContent: FetchContent = async (url) => {
      asked.push(url);
      mostOpen = Math.max(mostOpen, ++open);
      await new Promise((r) => setTimeout(r, 5));
      open--;
      if (url.endsWith('/logo.png')) return answer(200, PNG_BYTES, 'image/png');
      if (url.endsWith('/gone.png')) return answer(404, 'not found', 'text/plain');
      throw new TypeError('Failed to fetch');
    };
    const root = body(
      '<p><img id="logo" src="/logo.png"></p><img id="gone" src="gone.png"><img id="refused" src="http://elsewhere/x.png">' +
        '<img id="inline" src="data:image/gif;base64,R0lGODlhAQABAAAAACw="><img id="none">',
    );

    await inlineImages(root, 'https://register.local/app/', fetchContent);

    expect(asked.sort()).toEqual(['http://elsewhere/x.png', 'https://register.local/app/gone.png', 'https://register.local/logo.png']);
    expect(mostOpen).toBe(3);
    expect(Array.from(root.querySelectorAll('img'), (img) => img.id)).toEqual(['logo', 'inline', 'none']);
    expect(root.querySelector('#logo')?.getAttribute('src')).toBe('data:image/png;base64,iVBORw==');
    expect(root.querySelector('#inline')?.getAttribute('src')).toBe('data:image/gif;base64,R0lGODlhAQABAAAAACw=');
  });
});
