import { translate } from "./i18n/i18n";
import { toastStore } from "./layout/toastStore";
import { desktopShell } from "./shell/bridge";

/**
 * Inside the shell a download saves where the desktop keeps downloads, without asking: staff are told
 * where the file went, or why it was not saved.
 */
function sayWhereItWent(fileName: string): void {
  const shell = desktopShell();
  if (!shell?.onDownloadFinished) return;
  const stop = shell.onDownloadFinished((result) => {
    stop();
    if (result.ok) toastStore.show(translate("download.saved").replace("{name}", result.path), "success");
    else toastStore.show(translate("download.failed").replace("{name}", fileName).replace("{error}", result.message), "error");
  });
}

/** Hands a file to the browser's (or the shell's) download under the given name. */
export function saveDownload(blob: Blob, fileName: string): void {
  const url = URL.createObjectURL(blob);
  sayWhereItWent(fileName);
  const anchor = document.createElement("a");
  anchor.href = url;
  anchor.download = fileName;
  document.body.append(anchor);
  anchor.click();
  anchor.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}
