import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import ts from "typescript";
import { describe, expect, it } from "vitest";

// Every text a reader meets comes from the catalogue; a literal in a page's markup would stay English
// in French and Chinese. Brand names and codes are the exceptions.
const repo = fileURLToPath(new URL("../../../", import.meta.url));
const READ_ATTRIBUTES = new Set(["title", "aria-label", "placeholder", "alt", "label"]);
const ALLOWED = new Set(["Square", "Vorel", "Vorel Merchant", "ESC/POS", "QR", "USB", "IP", "CSV", "PDF"]);

/** The literal texts an expression can show: itself, or the branches of a choice between texts. */
function shownLiterals(node: ts.Expression): string[] {
  if (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node)) return [node.text];
  if (ts.isParenthesizedExpression(node)) return shownLiterals(node.expression);
  if (ts.isConditionalExpression(node)) return [...shownLiterals(node.whenTrue), ...shownLiterals(node.whenFalse)];
  if (ts.isBinaryExpression(node) && [ts.SyntaxKind.BarBarToken, ts.SyntaxKind.QuestionQuestionToken].includes(node.operatorToken.kind)) {
    return [...shownLiterals(node.left), ...shownLiterals(node.right)];
  }
  if (ts.isBinaryExpression(node) && node.operatorToken.kind === ts.SyntaxKind.AmpersandAmpersandToken) return shownLiterals(node.right);
  return [];
}

function literalTexts(file: string): string[] {
  const source = ts.createSourceFile(file, readFileSync(`${repo}${file}`, "utf8"), ts.ScriptTarget.Latest, true, ts.ScriptKind.TSX);
  const found: string[] = [];
  const note = (node: ts.Node, text: string) => {
    const trimmed = text.replace(/\s+/g, " ").trim();
    if (/\p{L}{2,}/u.test(trimmed) && !ALLOWED.has(trimmed)) found.push(`${file}:${source.getLineAndCharacterOfPosition(node.getStart()).line + 1} "${trimmed}"`);
  };
  const visit = (node: ts.Node) => {
    if (ts.isJsxText(node)) note(node, node.text);
    if (ts.isJsxExpression(node) && node.expression && (ts.isJsxElement(node.parent) || ts.isJsxFragment(node.parent))) {
      for (const text of shownLiterals(node.expression)) note(node, text);
    }
    if (ts.isJsxAttribute(node) && READ_ATTRIBUTES.has(node.name.getText()) && node.initializer) {
      const value = ts.isJsxExpression(node.initializer) ? node.initializer.expression : node.initializer;
      for (const text of value ? shownLiterals(value) : []) note(node, text);
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
  return found;
}

const pages = () =>
  execFileSync("git", ["ls-files", "app/**/*.tsx"], { cwd: repo, encoding: "utf8" })
    .split("\n")
    .filter((file) => file && !file.includes(".test."));

describe("page texts", () => {
  it("come from the catalogue", () => {
    expect(pages().flatMap(literalTexts)).toEqual([]);
  });
});
