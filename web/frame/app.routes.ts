import { Routes } from '@angular/router';

import { activatedGuard, operatorGuard, sectionGuard, type WarmupCode } from './neighbours';
import { overlayStepLanded } from '../ui/overlay-back-stack';

const loadShell = () => import('./shell/shell').then((m) => m.ShellComponent);
const loadSalePage = () => import('../sale/page').then((m) => m.SalePage);

/**
 * The pages that the sign-in warms up, loaded the way their routes load them, so that the warm-up
 * fetches exactly the chunks the first navigation after a sign-in needs.
 */
export const warmupCode: WarmupCode = { shell: loadShell, sale: loadSalePage };

// Every navigation is matched against one of the first three, and none writes the address before
// the overlay stack's own step back has landed.
export const routes: Routes = [
  {
    path: 'activation',
    canMatch: [overlayStepLanded],
    loadComponent: () => import('../sync/activation-page').then((m) => m.ActivationPage),
  },
  {
    path: 'login',
    canMatch: [overlayStepLanded],
    canActivate: [activatedGuard],
    loadComponent: () => import('../access/login/operator-login-page').then((m) => m.OperatorLoginPage),
  },
  {
    path: '',
    canMatch: [overlayStepLanded],
    canActivate: [activatedGuard, operatorGuard],
    loadComponent: loadShell,
    children: [
      { path: '', pathMatch: 'full', redirectTo: 'sale' },
      { path: 'sale', canActivate: [sectionGuard('forosh')], loadComponent: loadSalePage },
      {
        path: 'sales',
        canActivate: [sectionGuard('forosh')],
        loadComponent: () => import('../history/sales-list-page').then((m) => m.SalesListPage),
      },
      {
        path: 'sales/:id',
        canActivate: [sectionGuard('forosh')],
        loadComponent: () => import('../history/sale-detail-page').then((m) => m.SaleDetailPage),
      },
      { path: 'sync', loadComponent: () => import('../sync/sync-page').then((m) => m.SyncPage) },
      { path: 'settings', loadComponent: () => import('../reference/settings/settings-page').then((m) => m.SettingsPage) },
      {
        path: 'miz',
        canActivate: [sectionGuard('forosh')],
        loadComponent: () => import('../reference/miz-page').then((m) => m.MizPage),
      },
      {
        path: 'hazine',
        canActivate: [sectionGuard('daryaftPardakht')],
        loadComponent: () => import('../documents/hazine-page').then((m) => m.HazinePage),
      },
      {
        path: 'shift',
        canActivate: [sectionGuard('forosh', 'daryaftPardakht')],
        loadComponent: () => import('../shift/shift-page').then((m) => m.ShiftPage),
      },
      {
        path: 'sefaresh',
        canActivate: [sectionGuard('sefaresh')],
        loadComponent: () => import('../documents/sefaresh-page').then((m) => m.SefareshPage),
      },
      {
        path: 'ghabz',
        canActivate: [sectionGuard('ghabz')],
        loadComponent: () => import('../documents/ghabz-page').then((m) => m.GhabzPage),
      },
      { path: 'kala', loadComponent: () => import('../reference/kala-page').then((m) => m.KalaPage) },
      { path: 'customer', loadComponent: () => import('../reference/customer-page').then((m) => m.CustomerPage) },
      { path: 'ruz', loadComponent: () => import('../shift/ruz-page').then((m) => m.RuzPage) },
      { path: 'help', loadComponent: () => import('../help/help-page').then((m) => m.HelpPage) },
    ],
  },
  { path: '**', redirectTo: 'activation' },
];
