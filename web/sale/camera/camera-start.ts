/** The camera request: no sound, the rear camera at 1280 × 720 where there is one. */
export const CAMERA_CONSTRAINTS: MediaStreamConstraints = {
  audio: false,
  // Preferences only: an exact facing mode fails outright on a device without a rear camera.
  video: { facingMode: { ideal: 'environment' }, width: { ideal: 1280 }, height: { ideal: 720 } },
};

export const CAMERA_DENIED =
  'اجازهٔ استفاده از دوربین داده نشده است. از تنظیمات گوشی، دسترسی دوربین را برای این برنامه روشن کنید.';
export const CAMERA_MISSING = 'دوربینی روی این دستگاه پیدا نشد.';
export const CAMERA_FAILED = 'روشن کردن دوربین ممکن نشد؛ دوباره تلاش کنید.';

/** The message for a camera that cannot start, by the platform's error name. */
export function cameraErrorMessage(err: unknown): string {
  const name = (err as { name?: unknown } | null)?.name;
  if (name === 'NotAllowedError' || name === 'SecurityError') return CAMERA_DENIED;
  if (name === 'NotFoundError' || name === 'OverconstrainedError') return CAMERA_MISSING;
  return CAMERA_FAILED;
}

export function stopStream(stream: MediaStream | null): void {
  for (const track of stream?.getTracks() ?? []) track.stop();
}

/** Whether the first video track reports a torch. */
export function hasTorch(track: MediaStreamTrack | undefined): boolean {
  try {
    const capabilities = track?.getCapabilities?.() as { torch?: boolean } | undefined;
    return capabilities?.torch === true;
  } catch {
    return false;
  }
}
