/**
 * The link writes that leave an item linked to exactly the wanted groups that still exist: links to
 * removed groups go even when ticked, since the backend checks every order against them.
 */
export function linkChanges(current: readonly string[], wanted: readonly string[], active: ReadonlySet<string>) {
  const keep = [...new Set(wanted)].filter((id) => active.has(id));
  return { unlink: [...new Set(current)].filter((id) => !keep.includes(id)), link: keep };
}
