import { useEffect } from "react";

export interface Shortcut {
  key: string;
  description: string;
  path?: string;
}

export const SHORTCUTS: readonly Shortcut[] = [
  { key: "1", description: "Go to Home", path: "/home" },
  { key: "2", description: "Go to Tables", path: "/tables" },
  { key: "3", description: "Go to Orders", path: "/orders" },
  { key: "4", description: "Go to Services", path: "/services" },
  { key: "5", description: "Go to Settings", path: "/settings" },
  { key: "/", description: "Show shortcuts" },
];

export function shortcutHelpText(): string {
  const lines = SHORTCUTS.filter((s) => s.path).map((s) => `Ctrl+${s.key}: ${s.description}`);
  return ["Keyboard Shortcuts:", ...lines].join("\n");
}

const isTyping = (target: EventTarget | null) => {
  const tag = (target as HTMLElement | null)?.tagName;
  return tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT";
};

/** The shortcut a key event asks for, or undefined; typing into a field never matches. */
export function matchShortcut(event: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "target">): Shortcut | undefined {
  if (!(event.ctrlKey || event.metaKey) || isTyping(event.target)) return undefined;
  return SHORTCUTS.find((s) => s.key === event.key);
}

export function useKeyboardShortcuts(navigate: (path: string) => void, showHelp: (text: string) => void) {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const shortcut = matchShortcut(event);
      if (!shortcut) return;
      event.preventDefault();
      if (shortcut.path) navigate(shortcut.path);
      else showHelp(shortcutHelpText());
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [navigate, showHelp]);
}
