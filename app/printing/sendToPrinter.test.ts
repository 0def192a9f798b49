import { afterEach, describe, expect, it, vi } from "vitest";
import { sendToPrinter } from "./sendToPrinter";
import { installFakeShell } from "./testSupport";

afterEach(() => vi.unstubAllGlobals());

describe("sendToPrinter in the desktop shell", () => {
  it.each([
    [
      "a USB printer",
      { connection_type: "USB", usb_system_name: "POS-80", character_set: "" },
      { command: "print_to_usb", args: { printerName: "POS-80", content: "hi", encoding: "UTF-8" } },
    ],
    [
      "a network printer without port",
      { ip_address: "192.168.1.50", port: "", character_set: "GBK" },
      { command: "print_to_network", args: { ip: "192.168.1.50", port: "9100", content: "hi", encoding: "GBK" } },
    ],
    [
      "a target naming its address ip",
      { connection_type: "NETWORK", ip: "10.1.1.1", port: "9101" },
      { command: "print_to_network", args: { ip: "10.1.1.1", port: "9101", content: "hi", encoding: "UTF-8" } },
    ],
    [
      "a USB target without a name",
      { connection_type: "USB", usb_system_name: "", ip_address: "10.0.0.7" },
      { command: "print_to_network", args: { ip: "10.0.0.7", port: "9100", content: "hi", encoding: "UTF-8" } },
    ],
  ])("sends %s through the right command", async (_case, target, call) => {
    const calls = installFakeShell();
    expect(await sendToPrinter(target, "hi")).toEqual({ success: true });
    expect(calls).toEqual([call]);
  });

  it.each([
    ["USB", { connection_type: "USB", usb_system_name: "Ghost" }, "Failed to open printer 'Ghost'"],
    ["network", { ip_address: "10.0.0.9", port: "9100" }, "Failed to connect to 10.0.0.9:9100"],
  ])("reports a failed %s print with the shell's message", async (_case, target, message) => {
    installFakeShell({ Ghost: message, "10.0.0.9:9100": message });
    const fetchSpy = vi.fn();
    vi.stubGlobal("fetch", fetchSpy);
    expect(await sendToPrinter(target, "hi")).toEqual({ success: false, error: message });
    expect(fetchSpy).not.toHaveBeenCalled();
  });
});

describe("sendToPrinter in a browser", () => {
  it("relays a network print through the print proxy and trusts only its success status", async () => {
    const fetchSpy = vi.fn(async (_url: string, _init: RequestInit) => new Response(null, { status: 200 }));
    vi.stubGlobal("fetch", fetchSpy);
    expect(await sendToPrinter({ ip_address: "10.0.0.5" }, "ticket")).toEqual({ success: true });
    const [url, init] = fetchSpy.mock.calls[0]!;
    expect(url).toBe("/__print_proxy");
    expect(init.method).toBe("POST");
    expect(JSON.parse(String(init.body))).toEqual({ ip: "10.0.0.5", port: "9100", content: "ticket" });
    expect(fetchSpy).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["an error status", async () => new Response("no", { status: 404 }), "Print proxy answered HTTP 404"],
    ["a network error", async () => Promise.reject(new TypeError("Failed to fetch")), "Failed to fetch"],
  ])("fails on %s without trying the printer directly", async (_case, answer, error) => {
    const fetchSpy = vi.fn(answer);
    vi.stubGlobal("fetch", fetchSpy);
    expect(await sendToPrinter({ ip_address: "10.0.0.5", port: "9100" }, "ticket")).toEqual({ success: false, error });
    expect(fetchSpy).toHaveBeenCalledTimes(1);
  });

  it("fails a USB print without a shell", async () => {
    const fetchSpy = vi.fn();
    vi.stubGlobal("fetch", fetchSpy);
    const result = await sendToPrinter({ connection_type: "USB", usb_system_name: "POS-80" }, "x");
    expect(result).toEqual({ success: false, error: "Desktop shell not available" });
    expect(fetchSpy).not.toHaveBeenCalled();
  });
});
