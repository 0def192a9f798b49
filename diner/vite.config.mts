import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { fileURLToPath } from "node:url";
import type { Plugin } from "vite";

// Text inside a script element must not end it early or open an HTML comment there.
const scriptText = (code: string) => code.replace(/<\/script/gi, "<\\/script").replace(/<!--/g, "<\\!--");

/** Where the inlined entry hands the bindings its lazily loaded chunks import from it. */
const SHARED = "globalThis.__vorelDinerShared";

type Node = { type: string; start: number; end: number; [key: string]: any };
type Edit = { start: number; end: number; text: string };

function applyEdits(code: string, edits: Edit[]): string {
  return edits.sort((a, b) => b.start - a.start).reduce((text, e) => text.slice(0, e.start) + e.text + text.slice(e.end), code);
}

const dirOf = (fileName: string) => fileName.slice(0, fileName.lastIndexOf("/") + 1);
const specifierOf = (node: Node): string | null =>
  node.type === "Literal" && typeof node.value === "string" ? node.value
    : node.type === "TemplateLiteral" && node.expressions.length === 0 ? node.quasis[0].value.cooked : null;
const resolves = (from: string, specifier: string, fileName: string) =>
  specifier.startsWith("./") && dirOf(from) + specifier.slice(2) === fileName;
const nameOf = (node: Node) => (node.type === "Identifier" ? node.name : String(node.value));

/**
 * The inlined entry has no URL, so a chunk cannot import from it, and the page's own URL is
 * /diner/t/<code>, so a chunk's relative URL would miss /diner/assets/: the entry hands its exports
 * to a global its chunks read, and imports its chunks by their absolute URL.
 */
function unlinkEntry(parse: (code: string) => Node, entry: { fileName: string; code: string; dynamicImports: string[] },
                     others: { fileName: string; code: string }[], base: string): void {
  const edits: Edit[] = [];
  const visit = (node: unknown) => {
    if (!node || typeof node !== "object") return;
    const n = node as Node;
    if (n.type === "ImportExpression") {
      const specifier = specifierOf(n.source);
      const target = specifier && entry.dynamicImports.find((f) => resolves(entry.fileName, specifier, f));
      if (target) edits.push({ start: n.source.start, end: n.source.end, text: JSON.stringify(base + target) });
    }
    if (n.type === "ExportNamedDeclaration") {
      if (n.declaration || n.source) throw new Error(`${entry.fileName}: an export the page cannot hand to its chunks`);
      const fields = n.specifiers.map((s: Node) => `${JSON.stringify(nameOf(s.exported))}:${nameOf(s.local)}`);
      edits.push({ start: n.start, end: n.end, text: `${SHARED}={${fields.join(",")}};` });
    }
    for (const value of Object.values(n)) Array.isArray(value) ? value.forEach(visit) : visit(value);
  };
  visit(parse(entry.code));
  entry.code = applyEdits(entry.code, edits);
  for (const chunk of others) {
    const imports: Edit[] = [];
    for (const n of parse(chunk.code).body as Node[]) {
      if (n.type !== "ImportDeclaration" || !resolves(chunk.fileName, n.source.value, entry.fileName)) continue;
      if (n.specifiers.some((s: Node) => s.type !== "ImportSpecifier")) throw new Error(`${chunk.fileName}: imports the page's entry whole`);
      const fields = n.specifiers.map((s: Node) => `${JSON.stringify(nameOf(s.imported))}:${s.local.name}`);
      imports.push({ start: n.start, end: n.end, text: `const{${fields.join(",")}}=${SHARED};` });
    }
    chunk.code = applyEdits(chunk.code, imports);
  }
}

/**
 * Puts the page's entry script and style sheet into index.html itself, so a phone on a slow link has
 * the menu after one request instead of two round trips; what the first paint does without comes as
 * chunks from /diner/assets/ right after it. The page's content policy allows the blocks by their hashes.
 */
function inlineIntoPage(): Plugin {
  let base = "/";
  return {
    name: "vorel-inline-into-page",
    apply: "build",
    enforce: "post",
    configResolved(config) {
      base = config.base;
    },
    generateBundle: {
      order: "post",
      handler(_, bundle) {
        const page = bundle["index.html"];
        if (!page || page.type !== "asset") return;
        let html = String(page.source);
        const chunks = Object.values(bundle).filter((f) => f.type === "chunk");
        for (const [name, file] of Object.entries(bundle)) {
          if (file.type === "chunk" && file.isEntry) {
            const tag = new RegExp(`<script type="module" crossorigin src="[^"]*${name.replace(/[.]/g, "\\.")}"></script>`);
            if (!tag.test(html)) continue;
            unlinkEntry((code) => this.parse(code) as unknown as Node, file, chunks.filter((c) => c !== file), base);
            html = html.replace(tag, () => `<script type="module">${scriptText(file.code)}</script>`);
            delete bundle[name];
          } else if (file.type === "asset" && name.endsWith(".css")) {
            const tag = new RegExp(`<link rel="stylesheet" crossorigin href="[^"]*${name.replace(/[.]/g, "\\.")}">`);
            if (!tag.test(html)) continue;
            html = html.replace(tag, () => `<style>${String(file.source).replace(/<\/style/gi, "<\\/style")}</style>`);
            delete bundle[name];
          }
        }
        page.source = html;
      },
    },
  };
}

// The diners' page: served by the backend under /diner/, whose config block it carries like the console's.
const here = fileURLToPath(new URL(".", import.meta.url));
const repo = fileURLToPath(new URL("..", import.meta.url));

export default defineConfig({
  root: here,
  base: "/diner/",
  plugins: [react(), tailwindcss(), inlineIntoPage()],
  // The entry is inlined into the page and its one chunk has no further imports: nothing to preload.
  build: { outDir: fileURLToPath(new URL("../build/diner", import.meta.url)), emptyOutDir: true, modulePreload: false },
  server: { fs: { allow: [repo] } },
  test: {
    root: repo,
    environment: "node",
    include: ["diner/**/*.test.ts", "shared/**/*.test.ts"],
  },
});
