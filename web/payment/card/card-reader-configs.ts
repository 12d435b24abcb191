// The connection settings of the device's card terminals, kept in the device record: which
// terminal is connected to the program here, and how the bridge reaches it.
import { signal } from '@angular/core';

import { readCardReaders, type CardReaderConfig, type MetaLike, type PosStore, type ServerId } from '../../store';

/** The terminals' connection settings: a terminal without a provider is entered by hand. */
export class CardReaderConfigs {
  private readonly configState = signal<Record<string, CardReaderConfig>>({});
  /** `PosDevice` id to its reader's settings. */
  readonly configs = this.configState.asReadonly();

  constructor(
    private readonly store: Pick<PosStore, 'setMeta'>,
    /** Card readers work here (the desktop shell, not Android). */
    private readonly supported: boolean,
    /** Waits until the settings are read. */
    private readonly load: () => Promise<void>,
  ) {}

  /** Takes the settings the device record holds. */
  read(meta: MetaLike): void {
    this.configState.set({ ...readCardReaders(meta) });
  }

  configFor(posDeviceId: ServerId | null | undefined): CardReaderConfig | null {
    if (!this.supported || posDeviceId === null || posDeviceId === undefined || posDeviceId === '') return null;
    const config = this.configState()[String(posDeviceId)];
    return config && config.provider ? config : null;
  }

  isConnected(posDeviceId: ServerId | null | undefined): boolean {
    return this.configFor(posDeviceId) !== null;
  }

  /** A config with a provider is stored as a copy; null or provider 0 removes the terminal's entry. */
  async saveConfig(posDeviceId: ServerId, config: CardReaderConfig | null): Promise<void> {
    await this.load();
    const map = { ...this.configState() };
    if (config && config.provider) map[posDeviceId] = { ...config };
    else delete map[posDeviceId];
    await this.store.setMeta({ cardReaders: map });
    this.configState.set(map);
  }
}
