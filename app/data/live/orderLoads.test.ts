import { expect, it } from "vitest";
import { createOrderLoader } from "./orderLoads";

it("reads the orders of a rush in one batch behind the read in flight, each call settling with its batch", async () => {
  const batches: string[][] = [];
  const release: (() => void)[] = [];
  const load = createOrderLoader((records) => {
    batches.push([...records.values()].map((r) => `${r.id}:${r.status}`));
    return new Promise((resolve) => release.push(() => resolve({ changed: 0, added: [], grown: [], readied: [] })));
  });
  const settled: string[] = [];
  const call = (id: string, status: string) => load({ id, status }).then(() => void settled.push(`${id}:${status}`));

  const first = call("a", "PENDING");
  await Promise.resolve();
  const rush = [call("b", "PENDING"), call("c", "PENDING"), call("b", "CONFIRMED")];
  await new Promise((r) => setTimeout(r, 0));
  expect(batches).toEqual([["a:PENDING"]]);

  release[0]!();
  await first;
  await new Promise((r) => setTimeout(r, 0));
  expect(settled).toEqual(["a:PENDING"]);
  expect(batches).toEqual([["a:PENDING"], ["b:CONFIRMED", "c:PENDING"]]);

  release[1]!();
  await Promise.all(rush);
  expect(settled).toEqual(["a:PENDING", "b:PENDING", "c:PENDING", "b:CONFIRMED"]);
});
