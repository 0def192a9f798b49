import newOrderSound from "../../../ui-assets/new_order.mp3?url";
import serviceRequestSound from "../../../ui-assets/service_request.mp3?url";

declare global {
  interface Window {
    triggerNotification?: (message: string, type?: string, sound?: string) => void;
  }
}

/** Sound files the console ships; other names (the defaults "notification.mp3", "sync.mp3") stay silent. */
const SOUNDS: Record<string, string> = {
  "new_order.mp3": newOrderSound,
  "service_request.mp3": serviceRequestSound,
};

const blobUrls = new Map<string, Promise<string>>();

/**
 * WebKitGTK's media player loads only http(s), blob, data and file addresses, while the desktop shell
 * serves the console from a scheme of its own: there a sound is played from a blob of its bytes.
 */
function playableUrl(url: string): Promise<string> {
  if (/^https?:$/.test(window.location.protocol)) return Promise.resolve(url);
  let blobUrl = blobUrls.get(url);
  if (!blobUrl) {
    blobUrl = fetch(url)
      .then((response) => response.blob())
      .then((blob) => URL.createObjectURL(blob));
    blobUrl.catch(() => blobUrls.delete(url));
    blobUrls.set(url, blobUrl);
  }
  return blobUrl;
}

function playSound(file: string): void {
  const url = SOUNDS[file];
  if (!url || typeof Audio === "undefined") return;
  // No audio device or autoplay refused: the toast alone still tells staff.
  playableUrl(url)
    .then((src) => new Audio(src).play())
    .catch(() => undefined);
}

export function triggerNotification(message: string, type = "info", sound = "notification.mp3"): void {
  window.showToast?.(message, type as "info");
  playSound(sound);
}

/** Publishes the alert function; it stays in place after the client unmounts. */
export function publishTriggerNotification(): void {
  window.triggerNotification = triggerNotification;
}
