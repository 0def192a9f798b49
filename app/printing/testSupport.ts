import { vi } from "vitest";
import { ESC_POS } from "./escpos";

const NOTATION: Record<string, string> = {
  "[init]": ESC_POS.init,
  "[centre]": ESC_POS.centre,
  "[left]": ESC_POS.left,
  "[right]": ESC_POS.right,
  "[bold]": ESC_POS.boldOn,
  "[bold off]": ESC_POS.boldOff,
  "[double]": ESC_POS.doubleSize,
  "[normal]": ESC_POS.normalSize,
  "[feed]": ESC_POS.feed,
  "[cut]": ESC_POS.cut,
};

/** Writes expected tickets in the bracket notation staff manuals use, e.g. "[init][centre]TABLE # 7". */
export function escpos(lines: readonly string[]): string {
  return lines.join("\n").replace(/\[(init|centre|left|right|bold|bold off|double|normal|feed|cut)\]/g, (m) => NOTATION[m]!);
}

export interface ShellCall {
  command: string;
  args: Record<string, unknown>;
}

/**
 * Stands in for the desktop shell's bridge: records every command and rejects, like the shell,
 * with a message string for the printers named in `failing` (USB name or ip:port).
 */
export function installFakeShell(failing: Record<string, string> = {}): ShellCall[] {
  const calls: ShellCall[] = [];
  const invoke = async (command: string, args: Record<string, unknown> = {}) => {
    calls.push({ command, args });
    const key = command === "print_to_usb" ? String(args.printerName) : `${args.ip}:${args.port}`;
    if (key in failing) throw failing[key];
    return null;
  };
  vi.stubGlobal("window", { __DESKTOP_SHELL__: { invoke } });
  return calls;
}
