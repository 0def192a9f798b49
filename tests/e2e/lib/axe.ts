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

/**
 * Landmark rules axe files under best practice, and rates only moderate: a page inside the layout's
 * main region must not bring another. Callers that ask for them count every violation they find.
 */
export const LANDMARK_RULES = ["landmark-main-is-top-level", "landmark-no-duplicate-main", "landmark-one-main"];

async function violationsOf(page: Page, only: { type: "tag" | "rule"; values: string[] }): Promise<Violation[]> {
  // Evaluated rather than added as a script element, which the pages' content policy refuses.
  if (!(await page.evaluate(() => "axe" in window))) await page.evaluate(axeSource);
  return page.evaluate(async (runOnly) => {
    const axe = (window as unknown as { axe: { run(ctx: Document, opts: object): Promise<{ violations: Violation[] }> } }).axe;
    const result = await axe.run(document, { runOnly, resultTypes: ["violations"] });
    return result.violations;
  }, only);
}

const lines = (violations: Violation[]) =>
  violations.flatMap((v) => v.nodes.map((n) => `${v.id} (${v.impact}) ${n.target.join(" ")} ${n.html.slice(0, 120)}: ${detail(n.failureSummary) || v.help}`));

/** One line per blocking violation and element, empty when the page passes; `rules` are counted whatever their impact. */
export async function blockingViolations(page: Page, rules: string[] = []): Promise<string[]> {
  const blocking = (await violationsOf(page, { type: "tag", values: TAGS })).filter((v) => v.impact === "serious" || v.impact === "critical");
  const asked = rules.length > 0 ? await violationsOf(page, { type: "rule", values: rules }) : [];
  return lines([...blocking, ...asked]);
}

// axe's summary ends with the figures that matter (a contrast ratio and its colours); the lead-in repeats the rule.
function detail(summary: string | undefined): string {
  return (summary ?? "").split("\n").slice(1).join(" ").trim();
}
