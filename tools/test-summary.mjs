// Sums JUnit reports into the one closing line of `make test`. A missing or unreadable report counts
// as a failed suite, so a runner that crashed before writing one can never look green.
import { readFileSync } from "node:fs";

function countReport(path) {
  let xml;
  try {
    xml = readFileSync(path, "utf8");
  } catch {
    console.error(`no report at ${path}`);
    return { passed: 0, failed: 1, skipped: 0 };
  }
  const cases = xml.match(/<testcase\b[\s\S]*?(?:\/>|<\/testcase>)/g) ?? [];
  let failed = 0;
  let skipped = 0;
  for (const testCase of cases) {
    const head = testCase.match(/^<testcase\b[^>]*>/)?.[0] ?? "";
    if (/<(failure|error)\b/.test(testCase)) failed++;
    else if (/<skipped\b/.test(testCase) || /status="(notrun|disabled)"/.test(head)) skipped++;
  }
  return { passed: cases.length - failed - skipped, failed, skipped };
}

// --failed-steps N counts set-up steps (starting a service) that failed outside any suite.
const args = process.argv.slice(2);
const stepsAt = args.indexOf("--failed-steps");
const failedSteps = stepsAt >= 0 ? Number(args.splice(stepsAt, 2)[1]) || 0 : 0;

const total = { passed: 0, failed: failedSteps, skipped: 0 };
for (const path of args) {
  const counts = countReport(path);
  console.log(`${path}: ${counts.passed} passed, ${counts.failed} failed, ${counts.skipped} skipped`);
  for (const key of Object.keys(total)) total[key] += counts[key];
}
const skipped = total.skipped ? `, ${total.skipped} skipped` : "";
console.log(`${total.passed} passed, ${total.failed} failed${skipped}`);
// Nothing is skipped on purpose: a skip is a case whose set-up failed (GoogleTest skips the cases of a
// suite whose SetUpTestSuite threw), so it fails the run like a failure.
if (total.skipped) console.log("skipped cases did not run; see their suites' output");
process.exit(total.failed === 0 && total.skipped === 0 && total.passed > 0 ? 0 : 1);
