import type { Bakhsh } from '../neighbours';

/** One entry of the shell's navigation; without `bakhsh` it is shown to every operator. */
export interface NavItem {
  path: string;
  label: string;
  icon: string;
  bakhsh?: readonly Bakhsh[];
}

/** The menu and the bottom bar. */
export const SHELL_NAV: readonly NavItem[] = [
  { path: '/sale', label: 'فروش', icon: 'cart', bakhsh: ['forosh'] },
  { path: '/sales', label: 'فروشها', icon: 'receipt', bakhsh: ['forosh'] },
  { path: '/miz', label: 'میزها', icon: 'table', bakhsh: ['forosh'] },
  { path: '/sefaresh', label: 'سفارش', icon: 'receipt', bakhsh: ['sefaresh'] },
  { path: '/hazine', label: 'دریافت/پرداخت', icon: 'wallet', bakhsh: ['daryaftPardakht'] },
  { path: '/ghabz', label: 'قبض خروج', icon: 'box', bakhsh: ['ghabz'] },
  { path: '/shift', label: 'شیفت', icon: 'wallet', bakhsh: ['forosh', 'daryaftPardakht'] },
  { path: '/kala', label: 'کالاها', icon: 'box' },
  { path: '/customer', label: 'طرفحسابها', icon: 'customer' },
  { path: '/ruz', label: 'روز', icon: 'chart' },
  { path: '/sync', label: 'همگامسازی', icon: 'sync' },
  { path: '/settings', label: 'تنظیمات', icon: 'settings' },
  { path: '/help', label: 'راهنما', icon: 'help' },
];

/** The links of the top bar (shown without icons). */
export const PRIMARY_NAV: readonly NavItem[] = [
  { path: '/sale', label: 'فروش', icon: '', bakhsh: ['forosh'] },
  { path: '/sefaresh', label: 'سفارش', icon: '', bakhsh: ['sefaresh'] },
  { path: '/ghabz', label: 'قبض خروج', icon: '', bakhsh: ['ghabz'] },
  { path: '/kala', label: 'کالاها', icon: '' },
  { path: '/customer', label: 'مشتریان', icon: '' },
  { path: '/ruz', label: 'گزارشها', icon: '' },
];

export const ROLE_LABELS: Readonly<Record<string, string>> = {
  sandoghdar: 'صندوقدار',
  sarshift: 'سرشیفت',
  modir: 'مدیر',
  malek: 'مالک',
  bazaryab: 'بازاریاب',
  anbardar: 'انباردار',
};

/** The entries without sections and those naming one of the allowed sections, in list order. */
export function visible(list: readonly NavItem[], allowed: readonly string[]): NavItem[] {
  return list.filter((item) => !item.bakhsh || item.bakhsh.some((b) => allowed.includes(b)));
}

/** The label of a role; the role text itself when unknown; "" without a role. */
export function roleLabel(naghsh: string | null | undefined): string {
  if (!naghsh) return '';
  return Object.hasOwn(ROLE_LABELS, naghsh) ? ROLE_LABELS[naghsh]! : naghsh;
}
