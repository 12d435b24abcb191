// The Persian names of the pulled entities, as the sync page and the failure texts show them.
const PULL_LABELS: Readonly<Record<string, string>> = {
  kala: 'کالاها',
  kalaGroup: 'گروه کالاها',
  customer: 'مشتریان',
  karbar: 'اپراتورها',
  miz: 'میزها',
  istgah: 'ایستگاهها',
  raveshPardakht: 'روشهای پرداخت',
  hesabBanki: 'حسابهای بانکی',
  bank: 'بانکها',
  pishFaktor: 'وضعیت پیشفاکتورها',
  havaleBaz: 'حوالههای باز انبار',
  customerMande: 'ماندهٔ طرفحسابها',
};

export function pullLabel(entity: string): string {
  return PULL_LABELS[entity] ?? 'اطلاعات دستگاه';
}
