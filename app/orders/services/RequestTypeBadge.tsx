import { Bell, BrushCleaning, GlassWater, MessageCircleQuestionMark, Receipt, User, type LucideIcon } from "lucide-react";
import { cx, useI18n } from "../../core";
import { describeRequestType, type RequestTypeLook } from "./requestTypes";

const ICONS: Record<RequestTypeLook["icon"], LucideIcon> = {
  user: User,
  "glass-water": GlassWater,
  receipt: Receipt,
  "brush-cleaning": BrushCleaning,
  "message-circle-question-mark": MessageCircleQuestionMark,
  bell: Bell,
};

export function useRequestTypeLabel() {
  const { t } = useI18n();
  return (type: unknown) => {
    const { label } = describeRequestType(type);
    return "key" in label ? t(label.key) : label.text;
  };
}

/** The round icon badge of a request type. */
export function RequestTypeIcon({ type, className }: { type: unknown; className?: string }) {
  const look = describeRequestType(type);
  const Icon = ICONS[look.icon];
  return (
    <span className={cx("grid size-10 shrink-0 place-items-center rounded-full", className)} style={{ background: look.background, color: look.color }}>
      <Icon className="size-5" />
    </span>
  );
}

/** The chip with a request type's label in its colours. */
export function RequestTypeChip({ type }: { type: unknown }) {
  const look = describeRequestType(type);
  const label = useRequestTypeLabel()(type);
  return (
    <span data-request-type={label} className={cx("rounded-full px-2 py-0.5 text-[11px] font-bold whitespace-nowrap", look.chip)}>
      {label}
    </span>
  );
}
