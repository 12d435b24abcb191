import { Injectable, InjectionToken, inject } from '@angular/core';

/** What scan feedback needs of the platform; either part may be missing. */
export interface FeedbackPlatform {
  readonly createAudioContext: (() => AudioContext) | null;
  readonly vibrate: ((pattern: number | number[]) => unknown) | null;
}

export const FEEDBACK_PLATFORM = new InjectionToken<FeedbackPlatform>('FEEDBACK_PLATFORM', {
  providedIn: 'root',
  factory: () => {
    const Audio = globalThis.AudioContext as (new () => AudioContext) | undefined;
    const nav = globalThis.navigator as Navigator | undefined;
    return {
      createAudioContext: typeof Audio === 'function' ? () => new Audio() : null,
      vibrate: typeof nav?.vibrate === 'function' ? (pattern) => nav.vibrate(pattern) : null,
    };
  },
});

const TONES = {
  ok: { hz: 1200, seconds: 0.08, vibrate: 60 as number | number[] },
  failed: { hz: 320, seconds: 0.25, vibrate: [80, 60, 80] },
};

/** A short tone and a buzz after each scan result: high and short for success, low and long for failure. */
@Injectable({ providedIn: 'root' })
export class ScanFeedback {
  private readonly platform = inject(FEEDBACK_PLATFORM);
  // Browsers limit how many audio contexts a page may make: one serves every tone.
  private audio: AudioContext | null = null;

  give(ok: boolean): void {
    const tone = ok ? TONES.ok : TONES.failed;
    try {
      this.beep(tone.hz, tone.seconds);
    } catch {
      // No sound is no reason to stop scanning.
    }
    try {
      this.platform.vibrate?.(tone.vibrate);
    } catch {
      // Some platforms refuse vibration without a user gesture.
    }
  }

  private beep(hz: number, seconds: number): void {
    if (!this.platform.createAudioContext) return;
    const audio = (this.audio ??= this.platform.createAudioContext());
    if (audio.state === 'suspended') audio.resume().catch(() => {});
    const oscillator = audio.createOscillator();
    const gain = audio.createGain();
    oscillator.type = 'sine';
    oscillator.frequency.value = hz;
    gain.gain.value = 0.15;
    oscillator.connect(gain).connect(audio.destination);
    oscillator.start();
    oscillator.stop(audio.currentTime + seconds);
  }
}
