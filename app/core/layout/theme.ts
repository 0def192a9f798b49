import { useCallback, useEffect, useLayoutEffect, useState } from "react";

export type Theme = "dark" | "light";

const STORAGE_KEY = "theme";

function readStoredTheme(): string | null {
  try {
    return localStorage.getItem(STORAGE_KEY);
  } catch {
    return null;
  }
}

const documentIsDark = () =>
  document.documentElement.classList.contains("dark") || document.body.classList.contains("dark");

/** Signed-in rule: any stored value other than "dark" means light. */
export function initialSignedInTheme(): Theme {
  const stored = readStoredTheme();
  if (stored !== null) return stored === "dark" ? "dark" : "light";
  return documentIsDark() ? "dark" : "light";
}

/** Signed-out rule: only the two known values count; anything else follows the document. */
export function initialPublicTheme(): Theme {
  const stored = readStoredTheme();
  if (stored === "dark" || stored === "light") return stored;
  return documentIsDark() ? "dark" : "light";
}

export function applyTheme(theme: Theme, containers: (HTMLElement | null)[] = []): void {
  const dark = theme === "dark";
  for (const el of [document.documentElement, document.body, document.getElementById("root"), ...containers]) {
    el?.classList.toggle("dark", dark);
  }
  document.documentElement.setAttribute("data-theme", theme);
  document.documentElement.style.colorScheme = theme;
  try {
    localStorage.setItem(STORAGE_KEY, theme);
  } catch {
    // The theme still applies for this session.
  }
  window.dispatchEvent(new CustomEvent("theme-changed", { detail: { theme } }));
}

/** Current theme with a setter; applies it and follows changes made by other windows. */
export function useTheme(initial: () => Theme, containers: () => (HTMLElement | null)[] = () => []) {
  const [theme, setThemeState] = useState<Theme>(initial);
  // Before paint, so controls never animate from the other theme's colours.
  useLayoutEffect(() => {
    applyTheme(theme, containers());
  }, [theme]);
  useEffect(() => {
    const onStorage = (event: StorageEvent) => {
      if (event.key === STORAGE_KEY && (event.newValue === "dark" || event.newValue === "light")) setThemeState(event.newValue);
    };
    window.addEventListener("storage", onStorage);
    return () => window.removeEventListener("storage", onStorage);
  }, []);
  const toggle = useCallback(() => setThemeState((t) => (t === "dark" ? "light" : "dark")), []);
  return { theme, setTheme: setThemeState, toggle };
}
