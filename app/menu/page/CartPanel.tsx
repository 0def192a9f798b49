import { useEffect, useRef, useState } from "react";
import { Minus, Pencil, Plus, ShoppingCart, Trash2, X } from "lucide-react";
import { Button, ConfirmDialog, cx, Spinner, tableLabel, useI18n } from "../../core";
import type { Station, TableView } from "../../data";
import { orderCart, type CartState } from "../order/cart";
import { modifierSummary, type CartLine } from "../../../shared/menu/lines";
import type { PricedLine } from "../order/itemDetails";
import type { CartTotals } from "../order/totals";
import { lineCourseId } from "../order/lineCourse";
import { CourseChooser } from "./CourseChooser";
import { formatMoney } from "../../../shared/money";

export type SubmitMode = "kitchen" | "pay";

function LineEditor({ line }: { line: CartLine }) {
  const { t } = useI18n();
  const round = "grid size-8 place-items-center rounded-full border border-slate-200 hover:bg-slate-100 dark:border-slate-700 dark:hover:bg-slate-800";
  return (
    <div className="mt-2 space-y-2">
      <div className="flex items-center gap-2">
        <button type="button" aria-label={t("menu.remove_item")} onClick={() => orderCart.setQuantity(line.key, 0)} className={cx(round, "text-red-600")}>
          <Trash2 className="size-4" />
        </button>
        <span className="flex-1" />
        <button type="button" aria-label={t("common.decrease")} data-testid="line-dec" onClick={() => orderCart.dec(line.key)} className={round}>
          <Minus className="size-4" />
        </button>
        <span data-testid="line-quantity" className="w-8 text-center font-semibold tabular-nums">{line.quantity}</span>
        <button type="button" aria-label={t("common.increase")} data-testid="line-inc" onClick={() => orderCart.inc(line.key)} className={round}>
          <Plus className="size-4" />
        </button>
      </div>
      <textarea
        data-testid="line-note"
        aria-label={t("cart.kitchen_notes")}
        placeholder={t("cart.optional_notes")}
        value={line.note ?? ""}
        maxLength={500}
        rows={2}
        onChange={(e) => orderCart.setNote(line.key, e.target.value)}
        className="w-full resize-none rounded-xl border border-slate-200 bg-white px-3 py-2 text-sm outline-none focus:border-blue-500 dark:border-slate-700 dark:bg-slate-950"
      />
    </div>
  );
}

/** Says before submit that the order will charge another price than the one quoted, or will be refused. */
function Standing({ line, symbol }: { line: PricedLine; symbol: string }) {
  const { t } = useI18n();
  if (line.standing === "current") return null;
  const text = line.standing === "changed"
    ? t("menu.price_changed_from").replace("{price}", formatMoney(line.quoted_price, symbol))
    : t("menu.line_no_longer_available");
  return (
    <p data-testid="line-standing" data-standing={line.standing} className={cx(
      "mt-1 rounded-md px-2 py-1 text-xs font-medium",
      line.standing === "changed" ? "bg-amber-50 text-amber-800 dark:bg-amber-500/10 dark:text-amber-300" : "bg-red-50 text-red-700 dark:bg-red-500/10 dark:text-red-300",
    )}>
      {text}
    </p>
  );
}

/** The store's courses and the course each item goes with unless staff choose another. */
export interface CartCourses {
  list: readonly Station[];
  defaultOf(itemId: string): string | null;
}

function Line({ line, symbol, editing, onEdit, courses }: { line: PricedLine; symbol: string; editing: boolean; onEdit: () => void; courses: CartCourses }) {
  const { t } = useI18n();
  const summary = modifierSummary(line.modifiers);
  const fallback = courses.defaultOf(line.item_id);
  return (
    <li data-line-key={line.key} data-standing={line.standing} className="border-b border-slate-100 px-4 py-3 dark:border-slate-800">
      <div className="flex items-start gap-2">
        <div className="min-w-0 flex-1">
          <div className="flex justify-between gap-2">
            <p className="truncate font-semibold">{line.name}</p>
            <p className="font-semibold tabular-nums">{formatMoney(line.unit_price * line.quantity, symbol)}</p>
          </div>
          {summary && <p className="text-xs text-slate-500 dark:text-slate-400">{summary}</p>}
          {line.note && !editing && <p className="text-xs text-amber-700 italic dark:text-amber-300">{line.note}</p>}
          <p data-testid="line-unit" className="text-xs text-slate-500 tabular-nums dark:text-slate-400">{line.quantity} x {formatMoney(line.unit_price, symbol)}</p>
          <CourseChooser courses={courses.list} value={lineCourseId(line.course_id, fallback, courses.list)} fallback={fallback}
            onChange={(id) => orderCart.setCourse(line.key, id)} />
          <Standing line={line} symbol={symbol} />
        </div>
        <button type="button" aria-label={t("menu.adjust_quantity")} data-testid="line-edit" onClick={onEdit} className="grid size-7 place-items-center rounded-full text-slate-500 hover:bg-slate-100 dark:hover:bg-slate-800">
          {editing ? <X className="size-4" /> : <Pencil className="size-3.5" />}
        </button>
      </div>
      {editing && <LineEditor line={line} />}
    </li>
  );
}

export function CartPanel({ cart, lines, totals, symbol, table, onPickTable, submitting, payOffered, onSubmit, courses }: {
  cart: CartState; lines: PricedLine[]; totals: CartTotals; symbol: string; table: TableView | undefined; onPickTable: () => void; courses: CartCourses;
  submitting: boolean; payOffered: boolean; onSubmit: (mode: SubmitMode) => void;
}) {
  const { t } = useI18n();
  const [editing, setEditing] = useState<string | null>(null);
  const [confirmClear, setConfirmClear] = useState(false);
  const list = useRef<HTMLUListElement>(null);
  useEffect(() => {
    if (totals.count > 0) list.current?.lastElementChild?.scrollIntoView?.({ behavior: "smooth", block: "end" });
  }, [totals.count]);
  const number = table?.table_number ?? "";
  const canSubmit = totals.total > 0 && !submitting;
  return (
    <aside data-testid="menu-cart" className="flex w-[340px] shrink-0 flex-col border-l border-slate-200 bg-white dark:border-slate-800 dark:bg-slate-900">
      <div className="flex items-center gap-2 border-b border-slate-200 px-4 py-3 dark:border-slate-800">
        <ShoppingCart className="size-5 text-blue-600" />
        <h2 className="flex-1 font-bold">{t("common.cart")}</h2>
        <button
          type="button"
          data-testid="cart-table"
          onClick={onPickTable}
          title={table?.local ? tableLabel(t("menu.table_with_local"), number).replace("{local}", String(table.local)) : undefined}
          className={cx("rounded-lg px-3 py-1.5 text-sm font-semibold", table ? "bg-blue-600 text-white" : "bg-slate-100 text-slate-700 dark:bg-slate-800 dark:text-slate-200")}
        >
          {table ? tableLabel(t("menu.table_number_label"), number) : t("menu.select_table")}
        </button>
        <button
          type="button"
          title={t("menu.clear_all")}
          aria-label={t("menu.clear_all")}
          disabled={cart.lines.length === 0}
          onClick={() => setConfirmClear(true)}
          className="grid size-8 place-items-center rounded-lg text-slate-500 hover:bg-slate-100 disabled:opacity-30 dark:hover:bg-slate-800"
        >
          <Trash2 className="size-4" />
        </button>
      </div>
      {cart.lines.length === 0 ? (
        <p className="flex flex-1 items-center justify-center text-sm text-slate-500 dark:text-slate-400">{t("menu.no_items_in_order")}</p>
      ) : (
        <ul ref={list} data-testid="cart-lines" className="min-h-0 flex-1 overflow-y-auto">
          {lines.map((line) => (
            <Line key={line.key} line={line} symbol={symbol} editing={editing === line.key} onEdit={() => setEditing(editing === line.key ? null : line.key)} courses={courses} />
          ))}
        </ul>
      )}
      <div className="space-y-1.5 border-t border-slate-200 p-4 text-sm dark:border-slate-800">
        <div className="flex justify-between text-slate-600 dark:text-slate-300">
          <span>{t("menu.subtotal")}</span>
          <span data-testid="cart-subtotal" className="tabular-nums">{formatMoney(totals.subtotal, symbol)}</span>
        </div>
        {totals.taxLines.map((line, i) => (
          <div key={i} data-testid="cart-tax" className="flex justify-between text-slate-500 dark:text-slate-400">
            <span>{line.label}</span>
            <span className="tabular-nums">{formatMoney(line.amount, symbol)}</span>
          </div>
        ))}
        <div className="flex justify-between pt-1 text-lg font-bold text-blue-600 dark:text-blue-400">
          <span>{t("menu.total")}</span>
          <span data-testid="cart-total" className="tabular-nums">{formatMoney(totals.total, symbol)}</span>
        </div>
        <div className={cx("grid gap-2 pt-2", payOffered ? "grid-cols-2" : "grid-cols-1")}>
          <Button data-testid="submit-kitchen" variant={payOffered ? "secondary" : "primary"} disabled={!canSubmit} onClick={() => onSubmit("kitchen")}>
            {t("common.submit_button")}
          </Button>
          {payOffered && (
            <Button data-testid="submit-pay" disabled={!canSubmit} onClick={() => onSubmit("pay")}>
              {/* Longer translations take two lines rather than spill out of the half-width button. */}
              {submitting ? <Spinner size="sm" color="white" /> : <span className="whitespace-normal text-center leading-tight">{t("menu.charge_order")}</span>}
            </Button>
          )}
        </div>
      </div>
      <ConfirmDialog
        open={confirmClear}
        onOpenChange={setConfirmClear}
        title={t("menu.clear_order")}
        description={t("menu.clear_order_confirm_desc")}
        confirmText={t("common.clear")}
        cancelText={t("common.cancel")}
        variant="danger"
        onConfirm={() => {
          orderCart.clear();
          setConfirmClear(false);
        }}
      />
    </aside>
  );
}
