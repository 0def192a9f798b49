import { useEffect } from "react";
import { useLocation } from "react-router";

const EXTERNAL = /^(https?:|mailto:|tel:|#)/i;

/** The in-app path an anchor click should be routed to, or null when the browser should handle it. */
export function inAppLinkTarget(event: MouseEvent): string | null {
  if (event.defaultPrevented || event.button !== 0) return null;
  if (event.metaKey || event.ctrlKey || event.shiftKey || event.altKey) return null;
  const anchor = (event.target as Element | null)?.closest?.("a");
  if (!anchor) return null;
  const target = anchor.getAttribute("target");
  if ((target && target !== "_self") || anchor.hasAttribute("download")) return null;
  const href = anchor.getAttribute("href");
  if (!href || EXTERNAL.test(href)) return null;
  return href;
}

export function useInAppLinks(navigate: (path: string) => void) {
  useEffect(() => {
    const onClick = (event: MouseEvent) => {
      const path = inAppLinkTarget(event);
      if (path === null) return;
      event.preventDefault();
      navigate(path);
    };
    document.addEventListener("click", onClick, true);
    return () => document.removeEventListener("click", onClick, true);
  }, [navigate]);
}

export function useScrollReset() {
  const { pathname } = useLocation();
  useEffect(() => {
    try {
      const area = document.getElementById("mobile-content-area") ?? document.getElementById("desktop-content-area");
      if (area) area.scrollTo({ top: 0 });
      else window.scrollTo({ top: 0 });
    } catch (error) {
      console.error("Scroll reset error:", error);
    }
  }, [pathname]);
}
