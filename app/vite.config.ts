import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { fileURLToPath } from "node:url";

// The console page lives in ui-assets/ (it carries the deployment's config block); the build
// output is packed into the shell's asset table and served by the backend in browser mode.
const uiAssets = fileURLToPath(new URL("../ui-assets", import.meta.url));
const outDir = fileURLToPath(new URL("../build/web", import.meta.url));

export default defineConfig({
  root: uiAssets,
  // Files served at the root under fixed names (icons, the placeholder picture), in the shell and the browser.
  publicDir: "public",
  base: "./",
  plugins: [react(), tailwindcss()],
  // The first chunk carries React, the router and the local database; pages load on demand.
  build: { outDir, emptyOutDir: true, chunkSizeWarningLimit: 700 },
  server: { fs: { allow: [fileURLToPath(new URL("..", import.meta.url))] } },
  test: {
    root: fileURLToPath(new URL(".", import.meta.url)),
    environment: "node",
    include: ["**/*.test.ts", "**/*.test.tsx"],
  },
});
