import { describe, expect, it } from "vitest";
import { stationLabel, statusDetailText } from "./printerTexts";

const t = (key: string) => ({
  "printer.kitchen": "厨房", "printer.location_general": "通用", "printer.status_accepting": "正在 {label} 接受连接",
  "printer.status_queue_stopped": "队列已停止", "printer.status_ready": "就绪",
}[key] ?? key);

describe("printer texts", () => {
  it.each([
    ["KITCHEN", "厨房"], [null, "通用"], ["", "通用"], ["PATIO", "PATIO"],
  ])("station %j reads %j", (location, text) => expect(stationLabel(location, t)).toBe(text));

  it.each([
    ["Accepting connections on 10.0.0.5:9100", "正在 10.0.0.5:9100 接受连接"],
    ["Queue is stopped: Paused by user", "队列已停止: Paused by user"],
    ["Ready", "就绪"],
    ["Connection refused", "Connection refused"],
  ])("the shell's %j reads %j", (detail, text) => expect(statusDetailText(detail, t)).toBe(text));
});
