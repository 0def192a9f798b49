// Page-side client of the desktop shell's command bridge. Loaded lazily (import("./bridge"));
// in an ordinary browser every call rejects or answers the browser's own equivalent.

type Unsubscribe = () => void;

export interface DesktopShell {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  isMaximized?(): Promise<boolean> | boolean;
  onResized?(handler: () => void): Unsubscribe | Promise<Unsubscribe>;
  onFocusChanged?(handler: (focused: boolean) => void): Unsubscribe | Promise<Unsubscribe>;
  onDownloadFinished?(handler: (result: DownloadResult) => void): Unsubscribe;
  openUrl?(url: string): Promise<unknown> | void;
  onCloseRequested?(handler: () => void): Unsubscribe;
}

/** Where a download of the page was saved, or why it was not. */
export type DownloadResult = { ok: true; path: string } | { ok: false; message: string };

declare global {
  interface Window {
    __DESKTOP_SHELL__?: DesktopShell;
  }
}

export const desktopShell = (): DesktopShell | undefined =>
  typeof window === "undefined" ? undefined : window.__DESKTOP_SHELL__;

export function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const shell = desktopShell();
  if (!shell?.invoke) return Promise.reject(new Error("Desktop shell not available"));
  return shell.invoke(command, args) as Promise<T>;
}

export async function isMaximized(): Promise<boolean> {
  const shell = desktopShell();
  if (!shell?.isMaximized) return false;
  return Boolean(await shell.isMaximized());
}

/** Resize notifications from the shell, or the browser window's own resize events. */
export async function onResized(handler: () => void): Promise<Unsubscribe> {
  const shell = desktopShell();
  if (shell?.onResized) return await shell.onResized(handler);
  window.addEventListener("resize", handler);
  return () => window.removeEventListener("resize", handler);
}

export async function openUrl(url: string): Promise<void> {
  const shell = desktopShell();
  if (!shell?.openUrl) throw new Error("URL opener not available");
  await shell.openUrl(url);
}
