import { createContext, useContext, useEffect, useRef, useState, type HTMLAttributes, type PointerEvent as ReactPointerEvent, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { X } from "lucide-react";
import { useI18n } from "../i18n/i18n";
import { cx } from "./cx";
import { clampToWindow, type Point } from "./dialogPosition";
import { usePresence } from "./usePresence";

interface DialogState {
  open: boolean;
  close: () => void;
}

const DialogContext = createContext<DialogState>({ open: false, close: () => {} });

const DRAG_STRIP_PX = 48;
const LEAVE_MS = 300;

export interface DialogProps {
  open: boolean;
  onOpenChange?: (open: boolean) => void;
  /** False while something runs that must not be interrupted: Escape and the overlay do nothing. */
  dismissible?: boolean;
  children: ReactNode;
}

export function Dialog({ open, onOpenChange, dismissible = true, children }: DialogProps) {
  const closeRef = useRef<() => void>(() => {});
  closeRef.current = () => {
    if (dismissible) onOpenChange?.(false);
  };
  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") closeRef.current();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [open]);
  return <DialogContext.Provider value={{ open, close: () => closeRef.current() }}>{children}</DialogContext.Provider>;
}

export function DialogOverlay({ visible, onClick }: { visible: boolean; onClick: () => void }) {
  return (
    <div
      data-dialog-overlay
      onClick={onClick}
      className={cx(
        "fixed inset-0 bg-slate-950/50 backdrop-blur-sm transition-opacity duration-300",
        visible ? "opacity-100" : "opacity-0",
      )}
    />
  );
}

export interface DialogContentProps {
  show?: boolean;
  onClose?: () => void;
  draggable?: boolean;
  className?: string;
  children: ReactNode;
}

function useDialogDrag(box: React.RefObject<HTMLDivElement | null>, enabled: boolean) {
  const [position, setPosition] = useState<Point | null>(null);
  const onPointerDown = (event: ReactPointerEvent<HTMLDivElement>) => {
    const el = box.current;
    const target = event.target as HTMLElement;
    if (!enabled || !el || event.button !== 0) return;
    const rect = el.getBoundingClientRect();
    const inHeader = Boolean(target.closest("[data-dialog-header]"));
    const inStrip = event.clientY - rect.top < DRAG_STRIP_PX;
    if (!inHeader && (!inStrip || target.closest("button"))) return;
    event.preventDefault();
    const offset = { x: event.clientX - rect.left, y: event.clientY - rect.top };
    const size = { width: rect.width, height: rect.height };
    setPosition({ x: rect.left, y: rect.top });
    const previousSelect = document.body.style.userSelect;
    const previousCursor = document.body.style.cursor;
    document.body.style.userSelect = "none";
    document.body.style.cursor = "grabbing";
    let last: Point = { x: rect.left, y: rect.top };
    const move = (e: PointerEvent) => {
      last = { x: e.clientX - offset.x, y: e.clientY - offset.y };
      setPosition(last);
    };
    const up = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      document.body.style.userSelect = previousSelect;
      document.body.style.cursor = previousCursor;
      setPosition(clampToWindow(last, size, { width: window.innerWidth, height: window.innerHeight }));
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };
  return { position, resetPosition: () => setPosition(null), onPointerDown };
}

/**
 * Moves the focus into the dialog while it is open and gives it back afterwards, so keys pressed in
 * the dialog (Return, Space) never reach the control behind it that opened it.
 */
function useFocusInside(box: React.RefObject<HTMLDivElement | null>, open: boolean) {
  useEffect(() => {
    if (!open) return;
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const frame = requestAnimationFrame(() => {
      const el = box.current;
      if (el && !el.contains(document.activeElement)) el.focus({ preventScroll: true });
    });
    return () => {
      cancelAnimationFrame(frame);
      if (before?.isConnected && box.current?.contains(document.activeElement ?? null) !== false) before.focus({ preventScroll: true });
    };
  }, [open, box]);
}

export function DialogContent({ show, onClose, draggable = true, className, children }: DialogContentProps) {
  const { t } = useI18n();
  const { open, close } = useContext(DialogContext);
  const visible = show ?? open;
  const phase = usePresence(visible, LEAVE_MS);
  const box = useRef<HTMLDivElement>(null);
  const lastChildren = useRef(children);
  if (visible) lastChildren.current = children;
  const { position, resetPosition, onPointerDown } = useDialogDrag(box, draggable);
  useEffect(() => {
    if (phase === "hidden") resetPosition();
  }, [phase]);
  useFocusInside(box, visible);
  if (phase === "hidden") return null;
  const entered = phase === "shown";
  return createPortal(
    // A leaving dialog lets clicks through: the one behind it is already the one being used.
    <div className={cx("fixed inset-0 z-[1000]", !visible && "pointer-events-none")} role="presentation">
      <DialogOverlay visible={entered} onClick={close} />
      <div className={cx("pointer-events-none absolute inset-0", !position && "flex items-center justify-center p-4")}>
        <div
          ref={box}
          role="dialog"
          aria-modal="true"
          tabIndex={-1}
          onPointerDown={onPointerDown}
          style={position ? { position: "absolute", left: position.x, top: position.y } : undefined}
          className={cx(
            visible && "pointer-events-auto",
            "relative flex max-h-[calc(100vh-2rem)] w-full max-w-lg flex-col overflow-hidden rounded-2xl",
            "border border-slate-200 bg-white text-slate-900 shadow-2xl dark:border-slate-700 dark:bg-slate-900 dark:text-slate-100",
            "transition-[opacity,translate] ease-out",
            entered ? "translate-y-0 opacity-100 duration-500" : "translate-y-8 opacity-0 duration-300",
            className,
          )}
        >
          {onClose && (
            <button
              type="button"
              aria-label={t("common.close")}
              onClick={onClose}
              className="absolute top-3 right-3 z-10 grid size-8 place-items-center rounded-full text-slate-500 hover:bg-slate-100 hover:text-slate-800 dark:hover:bg-slate-800 dark:hover:text-slate-100"
            >
              <X className="size-4" />
            </button>
          )}
          {visible ? children : lastChildren.current}
        </div>
      </div>
    </div>,
    document.body,
  );
}

type DivProps = HTMLAttributes<HTMLDivElement>;

export const DialogHeader = ({ className, ...rest }: DivProps) => (
  <div data-dialog-header className={cx("cursor-grab px-6 pt-6 pb-3 pr-12 active:cursor-grabbing", className)} {...rest} />
);
export const DialogBody = ({ className, ...rest }: DivProps) => (
  <div className={cx("min-h-0 flex-1 overflow-y-auto px-6 py-3", className)} {...rest} />
);
export const DialogFooter = ({ className, ...rest }: DivProps) => (
  <div className={cx("flex justify-end gap-3 px-6 pt-3 pb-6", className)} {...rest} />
);
export const DialogTitle = ({ className, ...rest }: HTMLAttributes<HTMLHeadingElement>) => (
  <h2 className={cx("text-lg font-semibold tracking-tight", className)} {...rest} />
);
export const DialogDescription = ({ className, ...rest }: HTMLAttributes<HTMLParagraphElement>) => (
  <p className={cx("mt-1 text-sm text-slate-500 dark:text-slate-400", className)} {...rest} />
);
