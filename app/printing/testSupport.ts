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

/** How many argument bytes follow each ESC and GS command a receipt printer knows. */
const ESC_ARGS: Record<string, number> = { "@": 0, a: 1, E: 1, "!": 1, p: 3, t: 1, d: 1, J: 1, M: 1, R: 1, "-": 1, G: 1, V: 1, "{": 1, "=": 1, "*": 3, "3": 1, "2": 0 };
const GS_ARGS: Record<string, number> = { "!": 1, V: 1, B: 1, L: 2, W: 2, H: 1, h: 1, w: 1, k: 1, r: 1, a: 1, "(": 2, "*": 2, "/": 1, v: 4 };

/**
 * Reads printer data the way a receipt printer would: every command it would act on (ESC or GS
 * sequences, line feeds and any other control character) in order, text left out.
 */
export function printerCommands(data: string): string[] {
  const commands: string[] = [];
  const hex = (s: string) => [...s].map((c) => c.charCodeAt(0).toString(16).padStart(2, "0")).join(" ");
  for (let i = 0; i < data.length; i++) {
    const code = data.charCodeAt(i);
    const isControl = code < 0x20 || (code >= 0x7f && code <= 0x9f);
    if (!isControl) continue;
    const table = code === 0x1b ? ESC_ARGS : code === 0x1d ? GS_ARGS : null;
    if (table === null) {
      commands.push(hex(data[i]!));
      continue;
    }
    const name = data[i + 1] ?? "";
    let length = 2 + (table[name] ?? 0);
    if (code === 0x1d && name === "V" && (data.charCodeAt(i + 2) === 65 || data.charCodeAt(i + 2) === 66)) length += 1;
    commands.push(hex(data.slice(i, i + length)));
    i += length - 1;
  }
  return commands;
}
