import { describe, expect, it } from "vitest";
import type { Order } from "../store/records";
import { newlyReady, readyToServe } from "./readyPolicy";

const order = (status: string, ...states: string[]) =>
  ({ status, order_items: states.map((s, i) => ({ id: `l${i}`, preparation_status: s })) }) as unknown as Order;

describe("ready to serve", () => {
  it.each<[string, Order | undefined, boolean]>([
    ["a bumped line waiting", order("CONFIRMED", "READY", "PENDING"), true],
    ["all served", order("CONFIRMED", "SERVED", "SERVED"), false],
    ["nothing bumped yet", order("CONFIRMED", "PENDING"), false],
    ["a paid, completed order whose food is still at the pass", order("COMPLETED", "ready"), true],
    ["a cancelled order", order("CANCELLED", "READY"), false],
    ["no order", undefined, false],
  ])("%s: %s", (_case, o, expected) => expect(readyToServe(o)).toBe(expected));

  it.each<[string, Order | undefined, Order, boolean]>([
    ["the kitchen bumps a round", order("CONFIRMED", "PENDING"), order("CONFIRMED", "READY"), true],
    ["a second round is bumped while the first waits", order("CONFIRMED", "READY", "PENDING"), order("CONFIRMED", "READY", "READY"), true],
    ["another change while food waits", order("CONFIRMED", "READY"), order("CONFIRMED", "READY"), false],
    ["staff serve it", order("CONFIRMED", "READY"), order("CONFIRMED", "SERVED"), false],
    ["first seen already bumped", undefined, order("CONFIRMED", "READY"), true],
  ])("%s: announced %s", (_case, before, after, expected) => expect(newlyReady(before, after)).toBe(expected));
});
