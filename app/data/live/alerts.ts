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

function playSound(file: string): void {
  const url = SOUNDS[file];
  if (!url || typeof Audio === "undefined") return;
  try {
    const audio = new Audio(url);
    void audio.play()?.catch(() => undefined);
  } catch {
    // No audio device or autoplay refused: the toast alone still tells staff.
  }
}

export function triggerNotification(message: string, type = "info", sound = "notification.mp3"): void {
  window.showToast?.(message, type as "info");
  playSound(sound);
}

/** Publishes the alert function; it stays in place after the client unmounts. */
export function publishTriggerNotification(): void {
  window.triggerNotification = triggerNotification;
}
