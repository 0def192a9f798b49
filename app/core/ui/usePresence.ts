import { useEffect, useRef, useState } from "react";

export type PresencePhase = "entering" | "shown" | "leaving" | "hidden";

/** Drives an enter/leave animation: stays mounted through the leave before reporting hidden. */
export function usePresence(open: boolean, leaveMs: number): PresencePhase {
  const [phase, setPhase] = useState<PresencePhase>(open ? "entering" : "hidden");
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => {
    clearTimeout(timer.current);
    if (open) {
      setPhase("entering");
      const frame = requestAnimationFrame(() => setPhase("shown"));
      return () => cancelAnimationFrame(frame);
    }
    setPhase((prev) => (prev === "hidden" ? "hidden" : "leaving"));
    timer.current = setTimeout(() => setPhase("hidden"), leaveMs);
    return () => clearTimeout(timer.current);
  }, [open, leaveMs]);
  return phase;
}
