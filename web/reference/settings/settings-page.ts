import { ChangeDetectionStrategy, Component, DOCUMENT, DestroyRef, inject, signal } from '@angular/core';
import { Router, RouterLink } from '@angular/router';

import { OperatorSessionService } from '../../access';
import { FontScaleService, fontScaleOptions } from '../../ui/theme/font-scale-service';
import { ThemeService } from '../../ui/theme/theme-service';
import { DesktopDownloadsComponent } from '../../updates/desktop-downloads';
import { DesktopUpdateService } from '../../updates/desktop-update.service';
import { PageHeaderComponent } from '../../ui/page-header';
import { CardReaderSettingsComponent } from '../../payment/card';
import { POS_PRINTER, receiptTemplates } from '../../print';
import { ShortcutService, shortcutActions } from '../../sale/shortcuts';
import { toFa } from '../../text';
import { POS_STORE, type PrintMode, type ReceiptTemplate } from '../../store';
import { AuditService, DeviceSessionService } from '../../sync';
import { DeviceSettings } from './device-settings';
import type { PaperMm } from './print-width-rules';
import { NO_PRINTER_INSTALLED, PrinterSettings } from './printer-settings';
import { sampleReceiptView } from './sample-receipt';
import { SETTINGS_HOST } from './settings-host';
import { ShortcutCapture } from './shortcut-capture';
import { SettingWrites } from './stored-setting';

type Control = HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement;

/** The device's own settings; every control is stored the moment it changes. */
@Component({
  selector: 'app-settings-page',
  imports: [PageHeaderComponent, DesktopDownloadsComponent, CardReaderSettingsComponent, RouterLink],
  changeDetection: ChangeDetectionStrategy.OnPush,
  templateUrl: './settings-page.html',
  styleUrl: './settings-page.css',
})
export class SettingsPage {
  private readonly store = inject(POS_STORE);
  private readonly printer = inject(POS_PRINTER);
  private readonly host = inject(SETTINGS_HOST);
  private readonly operatorSession = inject(OperatorSessionService);
  private readonly audit = inject(AuditService);
  private readonly router = inject(Router);
  protected readonly session = inject(DeviceSessionService);
  protected readonly theme = inject(ThemeService);
  protected readonly fontScale = inject(FontScaleService);
  protected readonly shortcuts = inject(ShortcutService);

  protected readonly isDesktop = this.host.isDesktop;
  protected readonly isAndroid = this.host.isAndroid;
  protected readonly fa = toFa;
  protected readonly templates = receiptTemplates;
  protected readonly noPrinterInstalled = NO_PRINTER_INSTALLED;
  protected readonly fontScales = fontScaleOptions;
  protected readonly actions = shortcutActions;
  protected readonly version = signal('');

  /** One word for every setting the store refused, wherever on the page it was changed. */
  protected readonly writes = new SettingWrites();
  protected readonly print = new PrinterSettings({ store: this.store, printer: this.printer, host: this.host, writes: this.writes });
  protected readonly device = new DeviceSettings({
    store: this.store,
    writes: this.writes,
    setIdleMinutes: (minutes) => this.operatorSession.setIdleMinutes(minutes),
    updates: inject(DesktopUpdateService),
    storagePersisted: this.host.storagePersisted,
  });
  protected readonly capture = new ShortcutCapture(this.shortcuts);
  private loggingOut = false;

  constructor() {
    const document = inject(DOCUMENT);
    // The capture phase on the document runs before any handler of the sale screen's elements.
    const onKey = (event: KeyboardEvent) => void this.capture.keydown(event);
    document.addEventListener('keydown', onKey, true);
    inject(DestroyRef).onDestroy(() => document.removeEventListener('keydown', onKey, true));
    void this.open();
  }

  private async open(): Promise<void> {
    const meta = await this.store.getMeta();
    this.print.load(meta);
    this.device.load(meta);
    await this.print.refreshDriverInfo();
    if (!this.isDesktop) return;
    try {
      this.version.set(await this.host.appVersion());
      if (!this.isAndroid) await this.print.loadPrinters();
    } catch (error) {
      console.warn('[settings] version or printer list unreadable', error);
    }
  }

  protected choosePrinter(control: HTMLSelectElement): Promise<void> {
    return this.inForce(control, this.print.choosePrinter(control.value), () => this.print.printerName());
  }

  protected choosePaper(control: HTMLSelectElement): Promise<void> {
    const paper: PaperMm = Number(control.value) === 58 ? 58 : 80;
    return this.inForce(control, this.print.choosePaper(paper), () => String(this.print.paperMm()));
  }

  protected setAuto(control: HTMLInputElement): Promise<void> {
    return this.inForce(control, this.print.setAuto(control.checked), () => this.print.contentAuto());
  }

  /** The field shows the width in force afterwards, also when the typed text was refused. */
  protected async typeWidth(field: HTMLInputElement): Promise<void> {
    await this.print.typeContentWidth(field.value);
    field.value = toFa(this.print.contentWidth());
  }

  protected async typeIdle(field: HTMLInputElement): Promise<void> {
    await this.device.typeIdleMinutes(field.value);
    field.value = toFa(this.device.idleMinutes());
  }

  protected setPrintMode(control: HTMLSelectElement): Promise<void> {
    return this.inForce(control, this.print.setPrintMode(control.value as PrintMode), () => this.print.printMode());
  }

  protected setPrintCut(control: HTMLInputElement): Promise<void> {
    return this.inForce(control, this.print.setPrintCut(control.checked), () => this.print.printCut());
  }

  protected changeReceipt(control: Control, part: 'template' | 'header' | 'footer'): Promise<void> {
    const value = control.value;
    const change = part === 'template' ? { template: value as ReceiptTemplate } : { [part]: value };
    const inForce = { template: this.device.receiptTemplate, header: this.device.receiptHeader, footer: this.device.receiptFooter }[part];
    return this.inForce(control, this.device.changeReceipt(change), inForce);
  }

  protected setAutoPrint(control: HTMLInputElement): Promise<void> {
    return this.inForce(control, this.device.setAutoPrint(control.checked), () => this.device.autoPrint());
  }

  protected setTileLayout(control: HTMLInputElement): Promise<void> {
    return this.inForce(control, this.device.setTileLayout(control.checked), () => this.device.tileLayout());
  }

  protected setFontScale(control: HTMLSelectElement): Promise<void> {
    const stored = this.writes.attempt(() => this.fontScale.set(Number(control.value)));
    return this.inForce(control, stored, () => String(this.fontScale.scale()));
  }

  /**
   * After a change the control shows what is in force: when the store refused it, the value it had,
   * since the control itself still shows what was chosen or typed.
   */
  private async inForce(control: Control, change: Promise<boolean>, value: () => string | boolean): Promise<void> {
    if (await change) return;
    const shown = value();
    if (typeof shown === 'boolean') (control as HTMLInputElement).checked = shown;
    else control.value = shown;
  }

  protected async testPrint(): Promise<void> {
    try {
      await this.device.changeReceipt({});
      const view = sampleReceiptView(this.session.company()?.name ?? null, this.session.dastgah()?.name ?? null, new Date());
      await this.printer.printReceipt(view);
    } catch (error) {
      // The print path falls back on its own; a failure here has no message of its own.
      console.warn('[settings] test receipt failed', error);
    }
  }

  protected async logout(): Promise<void> {
    if (this.loggingOut) return;
    this.loggingOut = true;
    const id = this.operatorSession.operator()?.id ?? null;
    try {
      await this.audit.log('logout', 'karbar', id, { karbarId: id }, null);
    } catch (error) {
      // Someone who asked to leave must not stay signed in because a store write failed.
      console.error('[settings] logout audit failed', error);
    }
    try {
      await this.operatorSession.logout();
    } finally {
      this.loggingOut = false;
    }
    await this.router.navigate(['/login']);
  }
}
