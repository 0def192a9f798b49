import newOrderSound from "../../../ui-assets/new_order.mp3?url";
import serviceRequestSound from "../../../ui-assets/service_request.mp3?url";
import { translate } from "../../core/i18n/i18n";
import { tableLabel } from "../../core/i18n/tableLabel";
import { setWindowAttention } from "../../core/layout/windowControls";
import { readCachedMerchant } from "../service/merchantCache";
import { AlertScheduler, DEFAULT_REPEAT, REPEAT_CHOICES, type RepeatChoice, type StandingKind } from "./standingAlerts";

declare global {
  interface Window {
    triggerNotification?: (message: string, type?: string, sound?: string) => void;
  }
}

/** Sound files the console ships; other names (the defaults "notification.mp3", "sync.mp3") stay silent. */
const SOUNDS: Record<string, string> = {
  "new_order.mp3": newOrderSound,
  "service_request.mp3": serviceRequestSound,
  // Food waiting at the pass: the service chime, played quietly and once.
  "ready_to_serve": serviceRequestSound,
};

const VOLUMES: Record<string, number> = { ready_to_serve: 0.35 };

/**
 * WebKitGTK's media player loads only http(s), blob, data and file addresses, while the desktop shell
 * serves the console from a scheme of its own: there a sound is played from a blob of its bytes.
 */
async function playableUrl(url: string): Promise<string> {
  if (/^https?:$/.test(window.location.protocol)) return url;
  const response = await fetch(url);
  return URL.createObjectURL(await response.blob());
}

const players = new Map<string, Promise<HTMLAudioElement>>();

/**
 * One player per sound, made ahead and reused: building a media player takes WebKit's page thread
 * long enough to hold back the list an alert is about.
 */
function player(url: string): Promise<HTMLAudioElement> {
  let made = players.get(url);
  if (!made) {
    made = playableUrl(url).then((src) => {
      const audio = new Audio(src);
      audio.preload = "auto";
      return audio;
    });
    made.catch(() => players.delete(url));
    players.set(url, made);
  }
  return made;
}

/** Settles once the player could start its sound, or has given up on it. */
function loaded(audio: HTMLAudioElement): Promise<void> {
  if (audio.readyState >= HTMLMediaElement.HAVE_FUTURE_DATA || audio.error) return Promise.resolve();
  return new Promise((settle) => {
    audio.addEventListener("canplay", () => settle(), { once: true });
    audio.addEventListener("error", () => settle(), { once: true });
  });
}

/**
 * Kept on the document element as `data-sounds` ("loading", then "ready"): leaving the page while WebKit
 * still sets its players up can stall the web process, so automation waits for "ready" before a reload.
 */
function preloadSounds(): void {
  if (typeof Audio === "undefined") return;
  document.documentElement.dataset.sounds = "loading";
  const made = Object.values(SOUNDS).map((url) => player(url).then(loaded, () => undefined));
  void Promise.all(made).then(() => (document.documentElement.dataset.sounds = "ready"));
}

function playSound(file: string): void {
  const url = SOUNDS[file];
  if (!url || typeof Audio === "undefined") return;
  // No audio device or autoplay refused: the toast alone still tells staff.
  player(url)
    .then((audio) => {
      audio.currentTime = 0;
      audio.volume = VOLUMES[file] ?? 1;
      return audio.play();
    })
    .catch(() => undefined);
}

export function triggerNotification(message: string, type = "info", sound = "notification.mp3"): void {
  window.showToast?.(message, type as "info");
  playSound(sound);
}

/** Publishes the alert function, with its sounds ready; it stays in place after the client unmounts. */
export function publishTriggerNotification(): void {
  window.triggerNotification = triggerNotification;
  preloadSounds();
}

const ARRIVALS = {
  order: ["realtime.new_order", "success", "new_order.mp3"],
  round: ["realtime.new_round", "success", "new_order.mp3"],
  serviceRequest: ["realtime.new_service_request", "info", "service_request.mp3"],
} as const;

const repeatKey = (merchantId: string) => `vorel:alert_repeat:${merchantId}`;

/** How often this console repeats a standing alert for the store. */
export function readAlertRepeat(merchantId: string | null | undefined): RepeatChoice {
  const stored = merchantId ? localStorage.getItem(repeatKey(merchantId)) : null;
  return REPEAT_CHOICES.find((choice) => choice === stored) ?? DEFAULT_REPEAT;
}

export function saveAlertRepeat(merchantId: string, choice: RepeatChoice): void {
  localStorage.setItem(repeatKey(merchantId), choice);
  standingAlerts.restart();
}

export const standingAlerts = new AlertScheduler({
  sound: (kind) => playSound(ARRIVALS[kind][2]),
  attention: (urgent) => void setWindowAttention(urgent),
  repeatMs: () => {
    const choice = readAlertRepeat(readCachedMerchant()?.id);
    return choice === "off" ? null : Number(choice) * 1000;
  },
  setTimer: (run, ms) => setTimeout(run, ms),
  clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  now: () => Date.now(),
});

interface Arrival {
  id: string;
  status?: string | null;
  table_number?: string | null;
}

/** Tells staff, gently and once, that a table's food is ready to serve; nothing stands until acknowledged. */
export function announceReady(tableNumber: string | null | undefined): void {
  const text = tableLabel(translate("orders.ready_toast"), String(tableNumber ?? ""));
  if (typeof window !== "undefined") window.triggerNotification?.(text, "info", "ready_to_serve");
}

/**
 * Alerts staff of new orders, rounds or service requests through the published alert function (one
 * toast per kind), and keeps each standing until staff deal with it.
 */
export function alertArrival(kind: StandingKind, arrivals: Arrival[]): void {
  const [key, type, sound] = ARRIVALS[kind];
  const table = arrivals.at(-1)?.table_number ?? "";
  if (typeof window !== "undefined") window.triggerNotification?.(translate(key).replace("{number}", table), type, sound);
  for (const arrival of arrivals) standingAlerts.raise(kind, arrival.id, String(arrival.status ?? ""), arrival.table_number);
}
