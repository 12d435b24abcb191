import { TestBed } from '@angular/core/testing';
import { describe, expect, it, vi } from 'vitest';

import { FEEDBACK_PLATFORM, ScanFeedback, type FeedbackPlatform } from './scan-feedback';

function fakeAudio(state: AudioContextState = 'running') {
  const tones: Array<{ hz: number; gain: number; stopAt: number; type: string }> = [];
  const audio = {
    state,
    currentTime: 10,
    destination: {},
    resume: vi.fn(async () => {
      audio.state = 'running';
    }),
    createGain: () => ({ gain: { value: 1 }, connect: (next: unknown) => next }),
    createOscillator: () => {
      const tone = { hz: 0, gain: 0, stopAt: 0, type: '' };
      const osc = {
        set type(t: string) {
          tone.type = t;
        },
        frequency: {
          set value(hz: number) {
            tone.hz = hz;
          },
        },
        connect: (gainNode: { gain: { value: number }; connect: (n: unknown) => unknown }) => {
          tones.push(tone);
          return { connect: () => (tone.gain = gainNode.gain.value) };
        },
        start: () => {},
        stop: (at: number) => (tone.stopAt = at),
      };
      return osc;
    },
  };
  return { audio, tones };
}

function feedbackWith(platform: FeedbackPlatform) {
  TestBed.configureTestingModule({ providers: [{ provide: FEEDBACK_PLATFORM, useValue: platform }] });
  return TestBed.inject(ScanFeedback);
}

describe('ScanFeedback', () => {
  it('plays high and short for success, low and long for failure, through one resumed context', () => {
    const { audio, tones } = fakeAudio('suspended');
    const createAudioContext = vi.fn(() => audio as unknown as AudioContext);
    const vibrate = vi.fn();
    const feedback = feedbackWith({ createAudioContext, vibrate });
    feedback.give(true);
    feedback.give(false);
    expect(createAudioContext).toHaveBeenCalledOnce();
    expect(audio.resume).toHaveBeenCalledOnce();
    expect(tones).toEqual([
      { type: 'sine', hz: 1200, gain: 0.15, stopAt: 10.08 },
      { type: 'sine', hz: 320, gain: 0.15, stopAt: 10.25 },
    ]);
    expect(vibrate.mock.calls).toEqual([[60], [[80, 60, 80]]]);
  });

  it('still vibrates when sound fails, and survives a platform with neither', () => {
    const vibrate = vi.fn();
    const broken = feedbackWith({
      createAudioContext: () => {
        throw new Error('too many contexts');
      },
      vibrate,
    });
    expect(() => broken.give(true)).not.toThrow();
    expect(vibrate).toHaveBeenCalledWith(60);
    TestBed.resetTestingModule();
    expect(() => feedbackWith({ createAudioContext: null, vibrate: null }).give(false)).not.toThrow();
  });
});
