import { expect, it } from "vitest";
import type { KitchenRunResult } from "./kitchenRun";
import { resumeOwedPrints } from "./owedPrintResume";

it("resumes a store's owed prints oldest first, one at a time, naming the orders that printed", async () => {
  const outcomes: Record<string, KitchenRunResult> = {
    oldest: { success: true, printedRounds: [1] },
    "printer down": { success: false, printedRounds: [1], error: "Some printers failed" },
    "taken by another console": { success: true, printedRounds: [] },
    newest: { success: true, printedRounds: [2, 3] },
  };
  const events: string[] = [];
  const pass = await resumeOwedPrints("m1", {
    owedOrders: async (merchantId) => (merchantId === "m1" ? Object.keys(outcomes) : []),
    resume: async (orderId, merchantId) => {
      events.push(`start ${orderId} of ${merchantId}`);
      await new Promise((resolve) => setTimeout(resolve, 5));
      events.push(`end ${orderId}`);
      return outcomes[orderId]!;
    },
    orderNumber: async (orderId) => ({ oldest: "ORD-X7-0042", newest: "ORD-X7-0043" })[orderId],
  });
  expect(events).toEqual(Object.keys(outcomes).flatMap((id) => [`start ${id} of m1`, `end ${id}`]));
  expect(pass).toEqual({ printed: ["#0042", "#0043"], waiting: 1 });
});
