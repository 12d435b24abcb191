import type { CameraPlatform } from './browser-camera';
import { CAMERA_CONSTRAINTS, cameraErrorMessage, hasTorch, stopStream } from './camera-start';
import { chooseFrameDecoder } from './frame-decoder';
import { ScanLoop } from './scan-loop';
import type { ScanHandler, ScanResult } from './scan-result';

/** HTMLMediaElement.HAVE_CURRENT_DATA: the frame now showing can be read. */
const HAVE_CURRENT_DATA = 2;

/** What a session tells the view that shows it. */
export interface CameraSessionEvents {
  /** The camera runs and scanning has begun. */
  started(torchSupported: boolean): void;
  /** The camera could not start; the message is for the user. */
  failed(message: string): void;
  result(result: ScanResult, count: number): void;
  /** A result asks to close (or a single scan succeeded). */
  closeRequested(): void;
}

export interface CameraSessionOptions {
  readonly continuous: boolean;
  readonly handler: ScanHandler;
  readonly feedback: (ok: boolean) => void;
}

/**
 * One opening of the scanner: the camera stream shown in a video element, the decoder and the poll
 * loop. Nothing survives `close`: a camera that answers afterwards is stopped at once.
 */
export class CameraSession {
  private stream: MediaStream | null = null;
  private loop: ScanLoop | null = null;
  private closed = false;

  constructor(
    private readonly platform: CameraPlatform,
    private readonly video: HTMLVideoElement,
    private readonly options: CameraSessionOptions,
    private readonly events: CameraSessionEvents,
  ) {}

  async open(): Promise<void> {
    try {
      const getUserMedia = this.platform.getUserMedia;
      if (!getUserMedia) throw new DOMException('no camera capture', 'NotFoundError');
      const stream = await getUserMedia(CAMERA_CONSTRAINTS);
      if (this.closed) {
        stopStream(stream);
        return;
      }
      this.stream = stream;
      const video = this.video;
      video.muted = true;
      video.playsInline = true;
      video.srcObject = stream;
      await this.play();
      if (this.closed) return;
      const torch = hasTorch(stream.getVideoTracks()[0]);
      const decode = await chooseFrameDecoder(this.platform);
      if (this.closed) return;
      this.loop = new ScanLoop({
        continuous: this.options.continuous,
        handler: this.options.handler,
        readFrame: () => (video.readyState >= HAVE_CURRENT_DATA ? decode(video) : Promise.resolve(null)),
        clock: this.platform.clock,
        feedback: this.options.feedback,
        report: (result, count) => this.events.result(result, count),
        close: () => this.events.closeRequested(),
      });
      this.events.started(torch);
      this.loop.start();
    } catch (err) {
      if (this.closed) return;
      console.error('[scan] the camera did not start', err);
      stopStream(this.stream);
      this.stream = null;
      this.events.failed(cameraErrorMessage(err));
    }
  }

  /** Switches the torch; false when the track refuses. */
  async setTorch(on: boolean): Promise<boolean> {
    const track = this.stream?.getVideoTracks()[0];
    if (!track) return false;
    try {
      await track.applyConstraints({ advanced: [{ torch: on } as MediaTrackConstraintSet] });
      return true;
    } catch {
      return false;
    }
  }

  close(): void {
    this.closed = true;
    this.loop?.stop();
    this.loop = null;
    stopStream(this.stream);
    this.stream = null;
    this.video.srcObject = null;
  }

  private async play(): Promise<void> {
    try {
      await this.video.play();
    } catch (err) {
      // A picture that will not play still delivers frames once the stream runs; scanning goes on.
      console.warn('[scan] the camera picture did not start playing', err);
    }
  }
}
