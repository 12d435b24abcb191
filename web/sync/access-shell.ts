import { ChangeDetectionStrategy, Component, computed, inject, input } from '@angular/core';

import { DesktopUpdateBannerComponent } from '../updates/desktop-update-banner';
import { ThemeToggleComponent } from '../ui/theme/theme-toggle';
import { PosIconComponent } from '../ui/pos-icon';
import { DeviceSessionService } from './device-session.service';

/** What the welcome panel says before enrolment and before an operator signs in. */
const WELCOME = {
  activation: {
    kicker: 'شروع کار با دستگاه',
    heading: ['فروشگاه شما،', 'صندوق شما.'],
    lead: 'دستگاه را به فروشگاه متصل کنید و اطلاعات اولیه را دریافت کنید.',
    foot: 'کد فعالسازی را از پنل مدیریت دریافت کنید.',
  },
  login: {
    kicker: 'آماده برای روز کاری شما',
    heading: ['یک شروع ساده.', 'یک روز منظم.'],
    lead: 'اپراتور خود را انتخاب کنید و وارد محیط فروش شوید.',
    foot: 'دسترسی به صندوق با رمز شخصی اپراتور محافظت میشود.',
  },
} as const;

const STEPS = [
  { numeral: '۱', name: 'اتصال دستگاه' },
  { numeral: '۲', name: 'ورود اپراتور' },
  { numeral: '۳', name: 'صندوق' },
] as const;

/** The two-panel frame around the pages shown before an operator is signed in. */
@Component({
  selector: 'app-access-shell',
  changeDetection: ChangeDetectionStrategy.OnPush,
  imports: [DesktopUpdateBannerComponent, ThemeToggleComponent, PosIconComponent],
  templateUrl: './access-shell.html',
  styleUrl: './access-shell.css',
})
export class AccessShellComponent {
  private readonly session = inject(DeviceSessionService);

  /** True on the enrolment page, false on the operator sign-in. */
  readonly activation = input(false);

  protected readonly steps = STEPS;
  protected readonly welcome = computed(() => (this.activation() ? WELCOME.activation : WELCOME.login));
  protected readonly currentStep = computed(() => (this.activation() ? 0 : 1));
  protected readonly companyName = computed(() => this.session.company()?.name || 'سور ملین · زیمبرل');
  protected readonly deviceName = computed(() => this.session.dastgah()?.name || 'راهاندازی دستگاه');
}
