import type { PaymentNoe } from '../../store';

export interface PaymentMethod {
  id: PaymentNoe;
  name: string;
  icon: string;
  keyLabel: string;
  /** The display setting that hides the method when false. */
  setting: string;
}

/** The panel's methods in the order they are offered. */
export const PAYMENT_METHODS: readonly PaymentMethod[] = [
  { id: 'naghd', name: 'نقد', icon: '\u{1F4B5}', keyLabel: '1', setting: 'ravesh.naghd' },
  { id: 'pos', name: 'کارت', icon: '\u{1F4B3}', keyLabel: '2', setting: 'ravesh.pos' },
  {
    id: 'enteghal',
    name: 'کارتبهکارت/انتقال',
    icon: '\u{1F3E6}',
    keyLabel: '4',
    setting: 'ravesh.enteghal',
  },
  {
    id: 'nasie',
    name: 'نسیه / طرف حساب',
    icon: '\u{1F9FE}',
    keyLabel: '3',
    setting: 'ravesh.sayer',
  },
];

export function paymentMethod(noe: PaymentNoe): PaymentMethod {
  return PAYMENT_METHODS.find((method) => method.id === noe) ?? PAYMENT_METHODS[0];
}
