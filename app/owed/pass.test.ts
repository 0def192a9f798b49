import { expect, it, vi } from "vitest";
import type { OwedWork } from "../data";
import { kitchenPrintEntry } from "../data/owed/entries";
import type { KitchenRunResult } from "../printing";
import { owedHandlers } from "./handlers";
import { runOwedPass } from "./pass";

it("resumes a store's owed prints oldest first, one at a time, naming the orders that printed", async () => {
  const outcomes: Record<string, KitchenRunResult> = {
    oldest: { success: true, printedRounds: [1] },
    "printer down": { success: false, printedRounds: [1], error: "Some printers failed" },
    "taken by another console": { success: true, printedRounds: [] },
    newest: { success: true, printedRounds: [2, 3] },
  };
  const owed: OwedWork[] = Object.keys(outcomes).map((orderId, i) => kitchenPrintEntry(orderId, "m1", i, `claim ${i}`));
  const events: string[] = [];
  const handlers = owedHandlers({
    resumeKitchenPrint: async (orderId, merchantId) => {
      events.push(`start ${orderId} of ${merchantId}`);
      await new Promise((resolve) => setTimeout(resolve, 5));
      events.push(`end ${orderId}`);
      return outcomes[orderId]!;
    },
    orderNumber: async (orderId) => ({ oldest: "ORD-X7-0042", newest: "ORD-X7-0043" })[orderId],
    openCashDrawers: vi.fn(),
  });
  const pass = await runOwedPass("m1", { list: async (merchantId) => (merchantId === "m1" ? owed : []), held: () => false, handlers });
  expect(events).toEqual(Object.keys(outcomes).flatMap((id) => [`start ${id} of m1`, `end ${id}`]));
  expect(pass).toEqual({ printed: { "printer.owed_resumed": ["#0042", "#0043"] }, waiting: 1 });
});

it("leaves work this page is doing live alone, counting it as waiting", async () => {
  const owed = [kitchenPrintEntry("live", "m1", 1, "c1"), kitchenPrintEntry("left", "m1", 2, "c2")];
  const resumed: string[] = [];
  const handlers = owedHandlers({
    resumeKitchenPrint: async (orderId) => (resumed.push(orderId), { success: true, printedRounds: [] }),
    orderNumber: async () => null,
    openCashDrawers: vi.fn(),
  });
  const pass = await runOwedPass("m1", { list: async () => owed, held: (entry) => entry.order_id === "live", handlers });
  expect(resumed).toEqual(["left"]);
  expect(pass).toEqual({ printed: {}, waiting: 1 });
});
