// Opening outside addresses: the desktop shell's URL opener, loaded on demand like the rest of the bridge.

export const inDesktopShell = (): boolean => typeof window !== "undefined" && Boolean(window.__DESKTOP_SHELL__);

/** Opens the address in the system's default browser; rejects outside the desktop shell. */
export async function openInSystemBrowser(url: string): Promise<void> {
  const { openUrl } = await import("./bridge");
  await openUrl(url);
}
