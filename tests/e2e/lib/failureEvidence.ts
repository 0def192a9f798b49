// A failing desktop-shell test keeps the shell's log and a picture of its window, named after the test.
import { join } from "node:path";
import { beforeEach } from "vitest";
import { DesktopHarness } from "../specs/shellDesktop";
import { artifacts } from "./console";

const fileName = (text: string) => text.replace(/[^A-Za-z0-9._-]+/g, "-").slice(0, 120);

beforeEach(({ task, onTestFailed }) => {
  onTestFailed(async () => {
    await DesktopHarness.active?.keepEvidence(join(artifacts, "failures"), fileName(`${task.file?.name ?? ""}-${task.name}`));
  });
});
