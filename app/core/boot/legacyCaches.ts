const OBSOLETE_KEYS = ["m_vorel_items", "m_vorel_categories", "m_vorel_orders", "m_vorel_tables", "m_vorel_service_requests"];

/** Lists once cached in key-value storage now live in the local database. */
export function removeObsoleteCaches(): void {
  for (const key of OBSOLETE_KEYS) {
    try {
      localStorage.removeItem(key);
    } catch {
      // Nothing to clean when storage is unavailable.
    }
  }
}

export function lockLandscape(): void {
  const orientation = screen.orientation as ScreenOrientation & { lock?: (mode: string) => Promise<void> };
  const fail = () => console.info("Orientation lock to landscape failed or not supported in this context.");
  try {
    orientation?.lock?.("landscape").catch(fail);
  } catch {
    fail();
  }
}
