// Runs axe-core inside a page and reports the violations that block a reader: serious and critical ones
// against WCAG 2.2 A and AA.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import type { Page } from "playwright-core";

const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
const TAGS = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa"];

interface Violation {
  id: string;
  impact: string | null;
  help: string;
  nodes: { target: string[]; html: string; failureSummary?: string }[];
}

/** One line per blocking violation and element, empty when the page passes. */
export async function blockingViolations(page: Page): Promise<string[]> {
  // Evaluated rather than added as a script element, which the pages' content policy refuses.
  if (!(await page.evaluate(() => "axe" in window))) await page.evaluate(axeSource);
  const violations = await page.evaluate(async (tags) => {
    const axe = (window as unknown as { axe: { run(ctx: Document, opts: object): Promise<{ violations: Violation[] }> } }).axe;
    const result = await axe.run(document, { runOnly: { type: "tag", values: tags }, resultTypes: ["violations"] });
    return result.violations;
  }, TAGS);
  return violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .flatMap((v) => v.nodes.map((n) => `${v.id} (${v.impact}) ${n.target.join(" ")} ${n.html.slice(0, 120)}: ${detail(n.failureSummary) || v.help}`));
}

// axe's summary ends with the figures that matter (a contrast ratio and its colours); the lead-in repeats the rule.
function detail(summary: string | undefined): string {
  return (summary ?? "").split("\n").slice(1).join(" ").trim();
}
