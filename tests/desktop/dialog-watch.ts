// Evaluated in the host's main window: counts the print calls of each hidden dialog frame the
// printer adds from now on, on the way to the engine's own. The raster's layout frame is added the
// same way; the dialog's is the fixed one of no size. Installed once per page.
export function watchDialogPrints(): number[] {
  const existing = (globalThis as { dialogPrints?: number[] }).dialogPrints;
  if (existing) return existing;
  const prints: number[] = [];
  Object.assign(globalThis, { dialogPrints: prints });
  const append = document.body.appendChild.bind(document.body);
  document.body.appendChild = <T extends Node>(node: T): T => {
    append(node);
    const dialogFrame = node instanceof HTMLIFrameElement && node.style.position === 'fixed' && node.style.width === '0px';
    const win = dialogFrame ? node.contentWindow : null;
    if (win) {
      const index = prints.push(0) - 1;
      const print = win.print.bind(win);
      win.print = () => {
        prints[index]!++;
        print();
      };
    }
    return node;
  };
  return prints;
}
