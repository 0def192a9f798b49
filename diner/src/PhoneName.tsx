import { useState } from "react";
import type { Texts } from "./i18n";

/** The name this phone's lines carry on the other phones at the table; empty, they show its number. */
export function PhoneName({ current, number, t, onName }: { current: string; number: number; t: Texts; onName: (name: string) => void }) {
  const [name, setName] = useState(current);
  const changed = name.trim() !== current;
  return (
    <form
      className="mt-3 flex items-end gap-2"
      onSubmit={(e) => {
        e.preventDefault();
        if (changed) onName(name.trim());
      }}
    >
      <label className="min-w-0 flex-1">
        <span className="mb-1 block text-sm font-semibold">{t("your_name")}</span>
        <input
          value={name}
          maxLength={20}
          onChange={(e) => setName(e.target.value)}
          placeholder={t("phone_n", { n: number })}
          className="h-11 w-full rounded-lg border border-stone-300 bg-transparent px-2 dark:border-stone-600"
        />
      </label>
      <button type="submit" disabled={!changed} className="h-11 shrink-0 rounded-lg border border-stone-300 px-4 font-medium disabled:opacity-40 dark:border-stone-600">
        {t("save_name")}
      </button>
    </form>
  );
}
