import { describe, expect, it } from "vitest";
import { matchShortcut, shortcutHelpText } from "./shortcuts";

const key = (k: string, extra: { ctrlKey?: boolean; metaKey?: boolean; tag?: string } = {}) => ({
  key: k,
  ctrlKey: extra.ctrlKey ?? false,
  metaKey: extra.metaKey ?? false,
  target: { tagName: extra.tag ?? "BODY" } as unknown as EventTarget,
});

describe("keyboard shortcuts", () => {
  it.each([
    ["Ctrl+3 goes to orders", key("3", { ctrlKey: true }), "/orders"],
    ["Meta counts as the modifier", key("1", { metaKey: true }), "/home"],
    ["Ctrl+5 goes to settings", key("5", { ctrlKey: true }), "/settings"],
  ])("%s", (_label, event, path) => {
    expect(matchShortcut(event)?.path).toBe(path);
  });

  it.each([
    ["inside a text field", key("3", { ctrlKey: true, tag: "INPUT" })],
    ["inside a text area", key("3", { ctrlKey: true, tag: "TEXTAREA" })],
    ["inside a select", key("3", { ctrlKey: true, tag: "SELECT" })],
    ["without a modifier", key("3")],
    ["for an unbound key", key("9", { ctrlKey: true })],
  ])("is ignored %s", (_label, event) => {
    expect(matchShortcut(event)).toBeUndefined();
  });

  it("describes every navigation shortcut in table order", () => {
    expect(shortcutHelpText()).toBe(
      ["Keyboard Shortcuts:", "Ctrl+1: Go to Home", "Ctrl+2: Go to Tables", "Ctrl+3: Go to Orders", "Ctrl+4: Go to Services", "Ctrl+5: Go to Settings"].join("\n"),
    );
    expect(matchShortcut(key("/", { ctrlKey: true }))?.description).toBe("Show shortcuts");
  });
});
