import { expect, it } from "vitest";
import { connectionPhase } from "./useConnectionState";

it.each([
  ["online", 0, "online"],
  ["online", 2, "syncing"],
  ["offline", 0, "offline"],
  ["offline", 3, "offline"],
] as const)("a backend %s with %i writes waiting reads %s", (reach, waiting, phase) => {
  expect(connectionPhase(reach, waiting)).toBe(phase);
});
