export type ShellInvoke = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

/** The shell's command bridge; rejects when the page runs in an ordinary browser. */
export async function loadShellInvoke(): Promise<ShellInvoke> {
  const bridge = await import("../core/shell/bridge");
  if (!bridge.desktopShell()?.invoke) throw new Error("Desktop shell not available");
  return bridge.invoke;
}

/** The shell rejects with a plain message string; anything else is reduced to its message. */
export function failureMessage(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  if (reason && typeof reason === "object" && "message" in reason) return String(reason.message);
  return String(reason);
}
