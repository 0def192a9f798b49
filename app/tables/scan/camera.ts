/** Camera rules of the scan page: where the camera may start and what staff read when it cannot. */

/** The camera needs a secure page: https, the shell's own scheme, or the local machine. */
export function cameraOriginAllowed(location: { protocol: string; hostname: string }): boolean {
  return location.protocol === "https:" || location.protocol === "vorel:" || ["localhost", "127.0.0.1"].includes(location.hostname);
}

const CAMERA_ERRORS: [string[], string][] = [
  [["Permission denied", "NotAllowedError"], "Camera permission was denied. Please enable camera access in your browser settings."],
  [["NotFoundError", "No camera"], "No camera found on this device."],
  [["NotReadableError", "TrackStartError"], "Camera is already in use by another application."],
];

export function cameraErrorText(failure: unknown): string {
  const text = failure instanceof Error ? `${failure.name}: ${failure.message}` : String(failure);
  return CAMERA_ERRORS.find(([needles]) => needles.some((n) => text.includes(n)))?.[1]
    ?? "Unable to access camera. Please check your browser settings.";
}

export const CAMERA_CONSTRAINTS: MediaStreamConstraints = { video: { facingMode: "environment" }, audio: false };
