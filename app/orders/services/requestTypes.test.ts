import { describe, expect, it } from "vitest";
import type { ServiceRequest } from "../../data";
import { activeRequests, describeRequestType, historyRequests, isUrgent, normalizeRequestType } from "./requestTypes";

describe("request types", () => {
  it.each([
    ["bill", "REQUEST_BILL"],
    ["Request-Bill", "REQUEST_BILL"],
    ["REQUEST BILL", "REQUEST_BILL"],
    [" waiter ", "GENERAL_SERVICE"],
    ["water", "REFILL_WATER"],
    ["clean", "CLEAR_TABLE"],
    ["assistance", "ORDER_ASSISTANCE"],
    ["fire-alarm", "FIRE_ALARM"],
    ["Fire  - alarm", "FIRE____ALARM"],
    ["", ""],
    [null, ""],
  ])("%j normalises to %j", (text, code) => {
    expect(normalizeRequestType(text)).toBe(code);
  });

  it("the three spellings of the bill all get the Bill badge", () => {
    for (const text of ["bill", "Request-Bill", "REQUEST BILL"]) expect(describeRequestType(text).label).toEqual({ key: "home.bill" });
  });

  it("an unknown type gets the grey bell labelled with its words; an empty one is the catalogue's 'Service'", () => {
    expect(describeRequestType("FIRE_ALARM")).toMatchObject({ label: { text: "FIRE ALARM" }, icon: "bell", background: "rgba(134,134,139,0.12)", color: "#86868B" });
    expect(describeRequestType("").label).toEqual({ key: "common.service" });
  });
});

describe("request lists", () => {
  const request = (id: string, type: string, status: string, created: string, updated?: string): ServiceRequest =>
    ({ id, merchant_id: "m", request_type_code: type, status, created_at: created, updated_at: updated });

  it("orders the Active list: urgent, then PENDING before ACKNOWLEDGED, then oldest first", () => {
    const list = [
      request("ack-early", "WATER", "ACKNOWLEDGED", "2026-03-10T10:00:00Z"),
      request("pending-late", "BILL", "PENDING", "2026-03-10T10:20:00Z"),
      request("pending-early", "WAITER", "PENDING", "2026-03-10T10:10:00Z"),
      request("urgent", "assistance", "PENDING", "2026-03-10T10:30:00Z"),
      request("done", "BILL", "COMPLETED", "2026-03-10T09:00:00Z"),
    ];
    expect(activeRequests(list).map((r) => r.id)).toEqual(["urgent", "pending-early", "pending-late", "ack-early"]);
    expect(isUrgent(list[3]!)).toBe(true);
  });

  it("lists History by completion, newest first", () => {
    const list = [
      request("a", "BILL", "COMPLETED", "2026-03-10T09:00:00Z", "2026-03-10T09:05:00Z"),
      request("b", "BILL", "COMPLETED", "2026-03-10T08:00:00Z", "2026-03-10T11:00:00Z"),
      request("c", "BILL", "PENDING", "2026-03-10T08:00:00Z"),
    ];
    expect(historyRequests(list).map((r) => r.id)).toEqual(["b", "a"]);
  });
});
