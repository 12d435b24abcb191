import { ChangeDetectionStrategy, Component, computed, inject, output } from '@angular/core';
import { RouterLink } from '@angular/router';

import { ModalFocusDirective } from '../../ui/modal-focus';
import { ShortcutService, shortcutActions } from '../shortcuts';

interface Cap {
  text: string;
  /** Text between caps, not a key. */
  join?: boolean;
}

export interface ShortcutRow {
  caps: Cap[];
  meaning: string;
}

const PARAGRAPHS = [
  ' بارکد را اسکن و Enter را بزنید؛ اسکن دوباره تعداد را افزایش میدهد. نام یا کد کالا را نیز میتوانید جستجو کنید و با کلیدهای جهت و Enter انتخاب کنید. ',
  ' برای پرداخت ترکیبی، سهم نقد و کارت را طوری وارد کنید که باقیمانده صفر شود. مبلغ نقد دریافتی باید حداقل سهم نقد باشد. مبالغ این برنامه ریال است. ',
  ' پرداخت کارت اتصال بانکی مستقیم ندارد؛ ابتدا تأیید کارتخوان را بررسی کنید. ثبت موفق یعنی ذخیره محلی و قرار گرفتن در صف همگامسازی؛ خطای ارتباط را در همگامسازی پیگیری کنید. ',
  ' نگهداشتن، سبد را در فاکتورهای معلق ذخیره میکند. مرجوعی را از فروش ثبتشده انتخاب کنید. پس از ثبت، Enter چاپ رسید را تأیید میکند و Esc ادامهٔ فروش بدون چاپ است. ',
];

/** The rows of the key table, from the live bindings. */
export function shortcutRows(keyFor: (action: (typeof shortcutActions)[number]['id']) => string): ShortcutRow[] {
  return [
    { caps: [{ text: 'Alt' }, { text: ' + ', join: true }, { text: 'B' }], meaning: 'رفتن به بارکد' },
    { caps: [{ text: keyFor('search') }, { text: ' / ', join: true }, { text: 'F3' }], meaning: 'جستجوی کالا با نام یا کد' },
    ...shortcutActions.filter((a) => a.id !== 'search').map((a) => ({ caps: [{ text: keyFor(a.id) }], meaning: a.label })),
    {
      caps: [{ text: '۱' }, { text: ' … ', join: true }, { text: '۳' }],
      meaning: 'افزودن/ویرایش روش پرداخت (نقد، کارتخوان، نسیه) با مبلغ باقیمانده',
    },
    { caps: [{ text: '۳*' }], meaning: 'تعداد کالای بعدی را از پیش تعیین میکند (مثلاً «۳*» سپس اسکن/انتخاب کالا)' },
  ];
}

/** The sale page's quick guide and its keys as the device binds them now. */
@Component({
  selector: 'app-shortcuts-popover',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [ModalFocusDirective, RouterLink],
  templateUrl: './shortcuts-popover.html',
})
export class ShortcutsPopoverComponent {
  private readonly shortcuts = inject(ShortcutService);

  readonly close = output<void>();
  protected readonly paragraphs = PARAGRAPHS;
  readonly rows = computed(() => {
    this.shortcuts.bindings();
    return shortcutRows((action) => this.shortcuts.keyFor(action));
  });

  protected readonly onCancel = () => this.close.emit();
}
