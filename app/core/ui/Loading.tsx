import { useI18n } from "../i18n/i18n";
import { cx } from "./cx";

export type SpinnerSize = "sm" | "md" | "lg" | "auto";

const DOT_SIZE: Record<SpinnerSize, string> = { sm: "size-1.5", md: "size-2.5", lg: "size-3.5", auto: "size-[0.4em]" };

export function Spinner({ size = "md", color = "blue", className }: { size?: SpinnerSize; color?: "blue" | "white"; className?: string }) {
  const { t } = useI18n();
  return (
    <span role="status" aria-label={t("common.loading")} className={cx("inline-flex items-center gap-[0.3em]", className)}>
      {[0, 150, 300].map((delay) => (
        <span
          key={delay}
          className={cx("animate-dot-bounce rounded-full", DOT_SIZE[size], color === "white" ? "bg-white" : "bg-blue-600 dark:bg-blue-400")}
          style={{ animationDelay: `${delay}ms` }}
        />
      ))}
    </span>
  );
}

export function LoadingBlock({ message, className }: { message?: string; className?: string }) {
  return (
    <div className={cx("flex flex-col items-center justify-center gap-3 py-10", className)}>
      <Spinner size="lg" />
      {message && <p className="animate-pulse text-sm text-slate-500 dark:text-slate-400">{message}</p>}
    </div>
  );
}

export function FullPageLoading({ message }: { message?: string }) {
  return <LoadingBlock message={message} className="min-h-[60vh]" />;
}
