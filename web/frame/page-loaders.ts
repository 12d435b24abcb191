// The code of the pages that the sign-in warms up, loaded the way their routes load it, so that the
// warm-up fetches exactly the chunks the first navigation after a sign-in needs.
export const loadShell = () => import('./shell/shell').then((m) => m.ShellComponent);
/** The sale screen ("sale" route). */
export const loadSalePage = () => import('../sale/page').then((m) => m.SalePage);
