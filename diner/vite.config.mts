import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { fileURLToPath } from "node:url";

// The diners' page: served by the backend under /diner/, whose config block it carries like the console's.
const here = fileURLToPath(new URL(".", import.meta.url));
const repo = fileURLToPath(new URL("..", import.meta.url));

export default defineConfig({
  root: here,
  base: "/diner/",
  plugins: [react(), tailwindcss()],
  build: { outDir: fileURLToPath(new URL("../build/diner", import.meta.url)), emptyOutDir: true },
  server: { fs: { allow: [repo] } },
  test: {
    root: repo,
    environment: "node",
    include: ["diner/**/*.test.ts", "shared/**/*.test.ts"],
  },
});
