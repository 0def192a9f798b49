import { useRef, type ChangeEvent, type InputHTMLAttributes } from "react";
import { ChevronDown, ChevronUp } from "lucide-react";
import { useI18n } from "../i18n/i18n";
import { cx } from "./cx";
import { stepNumber } from "./numberStep";

export type InputProps = Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange"> & {
  value?: string | number;
  onChange?: (event: ChangeEvent<HTMLInputElement>) => void;
};

export const inputClass = cx(
  "h-11 w-full rounded-xl border border-slate-200 bg-white px-3.5 text-sm text-slate-900 placeholder:text-slate-400 transition-colors",
  "hover:border-slate-300 focus:border-blue-500 focus:ring-4 focus:ring-blue-500/15 focus:outline-none disabled:cursor-not-allowed disabled:opacity-60",
  "dark:border-slate-700 dark:bg-slate-800/80 dark:text-slate-100 dark:placeholder:text-slate-500 dark:hover:border-slate-600",
);

/** Controlled with value + onChange, read-only with value alone, free without either. */
function valueProps(value: InputProps["value"], onChange: InputProps["onChange"]) {
  if (value === undefined) return onChange ? { onChange } : {};
  return onChange ? { value, onChange } : { value, readOnly: true };
}

/** A change event as the field itself would send it, carrying the stepped text. */
function syntheticChange(input: HTMLInputElement | null, name: string | undefined, value: string): ChangeEvent<HTMLInputElement> {
  const target = { value, name: name ?? input?.name ?? "", type: "number" } as HTMLInputElement;
  return { target, currentTarget: target } as ChangeEvent<HTMLInputElement>;
}

export function Input({ className, type = "text", value, onChange, min, max, step, name, ...rest }: InputProps) {
  const ref = useRef<HTMLInputElement>(null);
  const { t } = useI18n();
  if (type !== "number") {
    return <input ref={ref} type={type} name={name} className={cx(inputClass, className)} {...valueProps(value, onChange)} {...rest} />;
  }
  const stepBy = (direction: 1 | -1) => {
    if (!onChange) return;
    const next = stepNumber(value ?? ref.current?.value, step, direction, min, max);
    if (next !== null) onChange(syntheticChange(ref.current, name, next));
  };
  const arrow = "grid h-1/2 w-7 place-items-center text-slate-400 hover:bg-slate-100 hover:text-slate-700 dark:hover:bg-slate-700 dark:hover:text-slate-200";
  return (
    <div className="relative">
      <input
        ref={ref}
        type="number"
        name={name}
        min={min}
        max={max}
        step={step}
        className={cx(inputClass, "no-spin pr-9", className)}
        {...valueProps(value, onChange)}
        {...rest}
      />
      <div className="absolute inset-y-1 right-1 flex flex-col overflow-hidden rounded-lg">
        <button type="button" tabIndex={-1} aria-label={t("common.increase")} className={arrow} onClick={() => stepBy(1)}>
          <ChevronUp className="size-3.5" />
        </button>
        <button type="button" tabIndex={-1} aria-label={t("common.decrease")} className={arrow} onClick={() => stepBy(-1)}>
          <ChevronDown className="size-3.5" />
        </button>
      </div>
    </div>
  );
}
