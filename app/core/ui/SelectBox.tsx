import { useCallback, useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type KeyboardEvent } from "react";
import { createPortal } from "react-dom";
import { Check, ChevronDown } from "lucide-react";
import { useI18n } from "../i18n/i18n";
import { cx } from "./cx";
import { typeAheadMatch } from "./typeAhead";

export interface SelectOption {
  value: string;
  label: string;
  description?: string;
  rightLabel?: string;
  style?: CSSProperties;
  disabled?: boolean;
}

export interface SelectBoxProps {
  options: readonly SelectOption[];
  value?: string | null;
  onChange?: (value: string) => void;
  placeholder?: string;
  disabled?: boolean;
  placement?: "bottom" | "top";
  className?: string;
  id?: string;
  "aria-label"?: string;
  /** A field above the list narrows it to the options holding the typed words. */
  searchable?: boolean;
  searchPlaceholder?: string;
}

const BUFFER_RESET_MS = 500;
const GAP_PX = 4;
/** The list's tallest height (Tailwind's max-h-60) and the least it may shrink to before it flips. */
const LIST_MAX_PX = 240;
const LIST_MIN_PX = 120;
const EDGE_PX = 8;

/**
 * Where the list goes: on the asked side when it fits there, else on the side with more room, never
 * past the window's edge (it scrolls instead).
 */
export function listPlacement(anchor: { top: number; bottom: number }, viewportHeight: number, placement: "bottom" | "top", wanted = LIST_MAX_PX) {
  const below = viewportHeight - anchor.bottom - GAP_PX - EDGE_PX;
  const above = anchor.top - GAP_PX - EDGE_PX;
  const fits = (room: number) => room >= Math.min(wanted, LIST_MIN_PX);
  const side = placement === "top" ? (fits(above) || above >= below ? "top" : "bottom") : (fits(below) || below >= above ? "bottom" : "top");
  return { side, maxHeight: Math.max(0, Math.min(wanted, side === "top" ? above : below)) } as const;
}

function useFloatingPosition(open: boolean, anchor: React.RefObject<HTMLElement | null>, placement: "bottom" | "top") {
  const [style, setStyle] = useState<CSSProperties>({});
  const place = useCallback(() => {
    const rect = anchor.current?.getBoundingClientRect();
    if (!rect) return;
    const { side, maxHeight } = listPlacement(rect, window.innerHeight, placement);
    setStyle(
      side === "top"
        ? { left: rect.left, width: rect.width, bottom: window.innerHeight - rect.top + GAP_PX, maxHeight }
        : { left: rect.left, width: rect.width, top: rect.bottom + GAP_PX, maxHeight },
    );
  }, [anchor, placement]);
  useLayoutEffect(() => {
    if (!open) return;
    place();
    window.addEventListener("scroll", place, true);
    window.addEventListener("resize", place);
    return () => {
      window.removeEventListener("scroll", place, true);
      window.removeEventListener("resize", place);
    };
  }, [open, place]);
  return style;
}

/** Options whose texts hold every word of the search, ignoring case and the underscores of zone names. */
export function matchingOptions(options: readonly SelectOption[], search: string): readonly SelectOption[] {
  const words = search.toLowerCase().replace(/_/g, " ").split(/\s+/).filter(Boolean);
  if (words.length === 0) return options;
  return options.filter((option) => {
    const text = [option.label, option.value, option.description, option.rightLabel].join(" ").toLowerCase().replace(/_/g, " ");
    return words.every((word) => text.includes(word));
  });
}

export function SelectBox({ options: allOptions, value, onChange, placeholder, disabled, placement = "bottom", className, id, searchable, searchPlaceholder, ...aria }: SelectBoxProps) {
  const { t } = useI18n();
  const [open, setOpen] = useState(false);
  const [highlighted, setHighlighted] = useState(-1);
  const control = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const popup = useRef<HTMLDivElement>(null);
  const buffer = useRef("");
  const bufferTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const [search, setSearch] = useState("");
  const floating = useFloatingPosition(open, control, placement);
  const selected = allOptions.find((option) => option.value === value);
  const options = searchable ? matchingOptions(allOptions, search) : allOptions;

  const close = useCallback(() => {
    setOpen(false);
    setHighlighted(-1);
    setSearch("");
  }, []);

  useEffect(() => {
    if (!open) return;
    const onPress = (event: PointerEvent) => {
      const target = event.target as Node;
      if (!control.current?.contains(target) && !popup.current?.contains(target)) close();
    };
    document.addEventListener("pointerdown", onPress, true);
    return () => document.removeEventListener("pointerdown", onPress, true);
  }, [open, close]);

  useEffect(() => {
    if (highlighted < 0) return;
    list.current?.children[highlighted]?.scrollIntoView?.({ block: "nearest", behavior: "smooth" });
  }, [highlighted]);

  useEffect(() => () => clearTimeout(bufferTimer.current), []);

  const choose = (option: SelectOption | undefined) => {
    if (!option || option.disabled) return;
    onChange?.(option.value);
    close();
    control.current?.focus();
  };

  const typeAhead = (key: string) => {
    clearTimeout(bufferTimer.current);
    const match = typeAheadMatch(options, highlighted, buffer.current + key.toLowerCase());
    buffer.current = match.buffer;
    if (match.index >= 0) setHighlighted(match.index);
    bufferTimer.current = setTimeout(() => (buffer.current = ""), BUFFER_RESET_MS);
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (!open) return;
    const count = options.length;
    if (event.key === "ArrowDown") setHighlighted((i) => (i + 1) % count);
    else if (event.key === "ArrowUp") setHighlighted((i) => (i <= 0 ? count - 1 : i - 1));
    else if (event.key === "Enter") choose(options[highlighted] ?? (searchable ? options[0] : undefined));
    else if (event.key === "Escape") close();
    else if (searchable) return;
    else if (event.key.length === 1 && !event.ctrlKey && !event.metaKey && !event.altKey) typeAhead(event.key);
    else return;
    event.preventDefault();
    event.stopPropagation();
  };

  return (
    <>
      <button
        ref={control}
        id={id}
        type="button"
        role="combobox"
        aria-expanded={open}
        aria-haspopup="listbox"
        aria-label={aria["aria-label"]}
        disabled={disabled}
        onClick={() => (open ? close() : setOpen(true))}
        onKeyDown={onKeyDown}
        className={cx(
          "flex h-11 w-full items-center gap-2 rounded-xl border border-slate-200 bg-white px-3.5 text-left text-sm text-slate-900 transition-colors",
          "hover:border-slate-300 focus:border-blue-500 focus:ring-4 focus:ring-blue-500/15 focus:outline-none disabled:cursor-not-allowed disabled:opacity-60",
          "dark:border-slate-700 dark:bg-slate-800/80 dark:text-slate-100 dark:hover:border-slate-600",
          className,
        )}
      >
        <span className={cx("min-w-0 flex-1 truncate", !selected && "text-slate-400 dark:text-slate-500")} style={selected?.style}>
          {selected ? selected.label : (placeholder ?? t("ui.select_placeholder"))}
        </span>
        {selected?.rightLabel && <span className="shrink-0 text-xs text-slate-400">{selected.rightLabel}</span>}
        <ChevronDown className={cx("size-4 shrink-0 text-slate-400 transition-transform", open && "rotate-180")} />
      </button>
      {open &&
        createPortal(
          <div
            ref={popup}
            style={floating}
            className="fixed z-[1100] flex flex-col overflow-hidden rounded-xl border border-slate-200 bg-white shadow-xl dark:border-slate-700 dark:bg-slate-800"
          >
            {searchable && (
              <input
                autoFocus
                type="search"
                value={search}
                aria-label={searchPlaceholder ?? t("common.search")}
                placeholder={searchPlaceholder ?? t("common.search")}
                onChange={(event) => {
                  setSearch(event.target.value);
                  setHighlighted(-1);
                }}
                onKeyDown={onKeyDown}
                className="m-1 h-9 shrink-0 rounded-lg border border-slate-200 bg-white px-3 text-sm outline-none focus:border-blue-500 dark:border-slate-600 dark:bg-slate-900"
              />
            )}
            <ul
              ref={list}
              role="listbox"
              className="min-h-0 flex-1 overflow-y-auto p-1"
            >
              {options.map((option, index) => {
                const isSelected = option.value === value;
                return (
                  <li
                    key={option.value}
                    role="option"
                    aria-selected={isSelected}
                    aria-disabled={option.disabled || undefined}
                    data-highlighted={index === highlighted || undefined}
                    onMouseEnter={() => setHighlighted(index)}
                    onMouseDown={(event) => event.preventDefault()}
                    onClick={() => choose(option)}
                    className={cx(
                      "flex cursor-pointer items-center gap-2 rounded-lg px-3 py-2 text-sm text-slate-700 dark:text-slate-200",
                      index === highlighted && "bg-slate-100 dark:bg-slate-700",
                      option.disabled && "cursor-not-allowed opacity-40",
                    )}
                  >
                    <span className="min-w-0 flex-1" style={option.style}>
                      <span className={cx("block truncate", isSelected && "font-medium")}>{option.label}</span>
                      {option.description && <span className="block truncate text-xs text-slate-400">{option.description}</span>}
                    </span>
                    {option.rightLabel && <span className="shrink-0 text-xs text-slate-400">{option.rightLabel}</span>}
                    {isSelected && <Check className="size-4 shrink-0 text-blue-600 dark:text-blue-400" />}
                  </li>
                );
              })}
            </ul>
            {searchable && options.length === 0 && <p className="px-3 pb-3 text-sm text-slate-400">{t("common.no_matching_results")}</p>}
          </div>,
          document.body,
        )}
    </>
  );
}
