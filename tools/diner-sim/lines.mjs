// What the simulated diner orders: named or random items, each with the options a diner would
// leave ticked (the defaults, topped up to each group's minimum).

export function chooseOptions(item) {
  const modifiers = [];
  for (const group of item.modifier_groups ?? []) {
    const least = Math.max(group.min_selections ?? 0, group.is_required ? 1 : 0);
    const most = group.selection_type === 'single' ? 1 : (group.max_selections ?? Infinity);
    const chosen = group.options.filter((o) => o.is_default).slice(0, most);
    for (const option of group.options) {
      if (chosen.length >= least) break;
      if (!chosen.includes(option)) chosen.push(option);
    }
    if (chosen.length) modifiers.push({ option_ids: chosen.map((o) => o.id) });
  }
  return modifiers;
}

// specs: "Name" or "Name:quantity" (or an item id); random: that many more, picked at random.
export function pickLines(items, specs, random) {
  const orderable = items.filter((i) => i.is_available);
  const lines = specs.map((spec) => {
    const [, name, quantity] = spec.match(/^(.*?)(?::(\d+))?$/);
    const wanted = name.trim().toLowerCase();
    const item = items.find((i) => i.id === name.trim() || i.name.toLowerCase() === wanted);
    if (!item) throw new Error(`no item "${name}" on this menu`);
    return { item, quantity: Number(quantity ?? 1) };
  });
  for (let n = 0; n < random && orderable.length; n += 1) {
    const item = orderable[Math.floor(Math.random() * orderable.length)];
    lines.push({ item, quantity: 1 + Math.floor(Math.random() * 2) });
  }
  return lines;
}
