import { interpolate, translate } from "./i18n/i18n";
import { toastStore } from "./layout/toastStore";
import { desktopShell, type DownloadOutcome } from "./shell/bridge";

const SHELL_ANSWER_MS = 60_000;

/** The shell's word on the next file saved, or null when it says nothing (a browser, an older shell). */
function nextShellDownload(): Promise<DownloadOutcome | null> {
  const shell = desktopShell();
  if (!shell?.onDownload) return Promise.resolve(null);
  return new Promise((resolve) => {
    const timer = setTimeout(() => done(null), SHELL_ANSWER_MS);
    const stop = shell.onDownload!((outcome) => done(outcome));
    function done(outcome: DownloadOutcome | null) {
      clearTimeout(timer);
      stop();
      resolve(outcome);
    }
  });
}

/**
 * Hands a file to the browser's (or the shell's) download under the given name. Answers the folder
 * path the shell saved it to, or null where the browser shows its own downloads; rejects when the
 * shell could not save it.
 */
export async function saveDownload(blob: Blob, fileName: string): Promise<string | null> {
  const landed = nextShellDownload();
  const url = URL.createObjectURL(blob);
  const anchor = document.createElement("a");
  anchor.href = url;
  anchor.download = fileName;
  document.body.append(anchor);
  anchor.click();
  anchor.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
  const outcome = await landed;
  if (outcome && !outcome.ok) throw new Error(outcome.message);
  return outcome?.path ?? null;
}

/** Saves the file and tells staff where it went, or that it was not saved. */
export async function saveAndAnnounce(blob: Blob, fileName: string): Promise<void> {
  try {
    const path = await saveDownload(blob, fileName);
    if (path) toastStore.show(interpolate(translate("common.file_saved_to"), { name: path }), "success");
  } catch (error) {
    toastStore.show(interpolate(translate("common.file_not_saved"), { message: error instanceof Error ? error.message : String(error) }), "error");
  }
}
