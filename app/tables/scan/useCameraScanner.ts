import { useCallback, useEffect, useRef, useState } from "react";
import { decodeQr } from "../qr/decoder";
import { CAMERA_CONSTRAINTS, cameraErrorText, cameraOriginAllowed } from "./camera";

const FRAME_INTERVAL_MS = 100;
const SCAN_BOX = 300;

async function probeCamera(): Promise<void> {
  const stream = await navigator.mediaDevices.getUserMedia(CAMERA_CONSTRAINTS);
  stream.getTracks().forEach((track) => track.stop());
}

/** The central square of a frame, scaled to the scan box, as the decoder's input. */
function frameOf(video: HTMLVideoElement, canvas: HTMLCanvasElement): ImageData | null {
  const side = Math.min(video.videoWidth, video.videoHeight);
  if (!side) return null;
  canvas.width = SCAN_BOX;
  canvas.height = SCAN_BOX;
  const context = canvas.getContext("2d", { willReadFrequently: true });
  if (!context) return null;
  context.drawImage(video, (video.videoWidth - side) / 2, (video.videoHeight - side) / 2, side, side, 0, 0, SCAN_BOX, SCAN_BOX);
  return context.getImageData(0, 0, SCAN_BOX, SCAN_BOX);
}

/**
 * Runs the camera into a video element and decodes 10 frames a second until a code is read, which is
 * handed to `onText` after the camera has stopped. Frames without a code are simply skipped.
 */
export function useCameraScanner(onText: (text: string) => void) {
  const [scanning, setScanning] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const videoRef = useRef<HTMLVideoElement | null>(null);
  const run = useRef<{ stream: MediaStream; timer: number } | null>(null);
  const starting = useRef(false);
  const onTextRef = useRef(onText);
  onTextRef.current = onText;

  const release = useCallback(() => {
    const current = run.current;
    run.current = null;
    if (!current) return;
    window.clearInterval(current.timer);
    current.stream.getTracks().forEach((track) => track.stop());
    if (videoRef.current) videoRef.current.srcObject = null;
  }, []);

  const stop = useCallback(() => {
    release();
    setScanning(false);
    setError(null);
  }, [release]);

  const attach = useCallback(async (stream: MediaStream) => {
    const video = videoRef.current;
    if (!video) throw new Error("Camera view is missing");
    video.srcObject = stream;
    await video.play();
    const canvas = document.createElement("canvas");
    let decoding = false;
    const timer = window.setInterval(() => {
      if (decoding || run.current?.stream !== stream) return;
      const frame = frameOf(video, canvas);
      if (!frame) return;
      decoding = true;
      decodeQr(frame)
        .then((text) => {
          if (!text || run.current?.stream !== stream) return;
          release();
          onTextRef.current(text);
        })
        .catch(() => undefined)
        .finally(() => (decoding = false));
    }, FRAME_INTERVAL_MS);
    run.current = { stream, timer };
  }, [release]);

  const start = useCallback(async () => {
    if (run.current || starting.current) return;
    starting.current = true;
    setScanning(true);
    setError(null);
    try {
      if (!cameraOriginAllowed(window.location)) return setError("Camera access requires HTTPS connection.");
      if (!navigator.mediaDevices?.getUserMedia) return setError("Camera API is not supported in this browser.");
      await probeCamera();
      release();
      await attach(await navigator.mediaDevices.getUserMedia(CAMERA_CONSTRAINTS));
    } catch (failure) {
      console.error("[scan] camera failed:", failure);
      release();
      setError(cameraErrorText(failure));
    } finally {
      starting.current = false;
    }
  }, [attach, release]);

  useEffect(() => release, [release]);
  return { scanning, error, start, stop, videoRef };
}
