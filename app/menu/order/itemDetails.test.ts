import { describe, expect, it, vi } from "vitest";
import { createItemDetails, detailGroups } from "./itemDetails";

describe("item details", () => {
  it.each([
    ["an empty answer", () => Promise.resolve(null)],
    ["a thrown read", () => Promise.reject(new Error("offline"))],
  ])("asks again after %s and keeps the first real answer", async (_case, failure) => {
    const item = { id: "i1", default_name: "Combo" };
    const read = vi.fn().mockImplementationOnce(failure).mockResolvedValue(item);
    const details = createItemDetails(read);
    expect(await details("i1")).toBeNull();
    expect(await details("i1")).toBe(item);
    expect(await details("i1")).toBe(item);
    expect(read).toHaveBeenCalledTimes(2);
  });

  it("orders groups by their link and skips links without a group", () => {
    const groups = detailGroups({
      id: "i",
      item_modifier_groups: [
        { sort_order: 2, modifier_groups: { id: "late" } },
        { sort_order: 1, modifier_groups: null },
        { modifier_groups: { id: "first" } },
        { sort_order: 1, modifier_groups: { id: 7 as unknown as string } },
      ],
    });
    expect(groups.map((g) => g.id)).toEqual(["first", "late"]);
  });
});
