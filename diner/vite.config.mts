import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { fileURLToPath } from "node:url";
import type { Plugin } from "vite";

// Text inside a script element must not end it early or open an HTML comment there.
const scriptText = (code: string) => code.replace(/<\/script/gi, "<\\/script").replace(/<!--/g, "<\\!--");

/**
 * Puts the page's script and style sheet into index.html itself, so a phone on a slow link has the
 * whole page after one request instead of two round trips. The page's content policy allows the
 * blocks by their hashes.
 */
function inlineIntoPage(): Plugin {
  return {
    name: "vorel-inline-into-page",
    apply: "build",
    enforce: "post",
    generateBundle(_, bundle) {
      const page = bundle["index.html"];
      if (!page || page.type !== "asset") return;
      let html = String(page.source);
      for (const [name, file] of Object.entries(bundle)) {
        if (file.type === "chunk" && file.isEntry) {
          const tag = new RegExp(`<script type="module" crossorigin src="[^"]*${name.replace(/[.]/g, "\\.")}"></script>`);
          if (!tag.test(html)) continue;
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
  };
}

// The diners' page: served by the backend under /diner/, whose config block it carries like the console's.
const here = fileURLToPath(new URL(".", import.meta.url));
const repo = fileURLToPath(new URL("..", import.meta.url));

export default defineConfig({
  root: here,
  base: "/diner/",
  plugins: [react(), tailwindcss(), inlineIntoPage()],
  // The script is inlined into the page, so there is nothing to preload and no need for the polyfill.
  build: { outDir: fileURLToPath(new URL("../build/diner", import.meta.url)), emptyOutDir: true, modulePreload: { polyfill: false } },
  server: { fs: { allow: [repo] } },
  test: {
    root: repo,
    environment: "node",
    include: ["diner/**/*.test.ts", "shared/**/*.test.ts"],
  },
});
