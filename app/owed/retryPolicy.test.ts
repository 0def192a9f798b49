import { expect, it } from "vitest";
import { retryDelayMs } from "./retryPolicy";

it.each([
  [0, 15_000],
  [1, 15_000],
  [2, 30_000],
  [3, 60_000],
  [4, 120_000],
  [5, 240_000],
  [6, 300_000],
  [50, 300_000],
])("after %i failed passes the next retry waits %i ms", (failedPasses, wait) => {
  expect(retryDelayMs(failedPasses)).toBe(wait);
});
