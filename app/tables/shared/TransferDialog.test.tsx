// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { toastStore } from "../../core";
import { loadInitialLanguage } from "../../core/i18n/i18n";
import type { TableView } from "../../data";

const calls = vi.hoisted(() => ({ move: vi.fn(), merge: vi.fn(), invalidate: vi.fn() }));
vi.mock("../../data", () => ({
  api: { moveTable: calls.move, mergeTables: calls.merge },
  invalidate: calls.invalidate,
}));

const { TransferDialog } = await import("./TransferDialog");

const table = (n: string, status: string, session: string | null): TableView =>
  ({ id: `t${n}`, merchant_id: "m1", table_number: n, status, detailedStatus: status, current_session_id: session }) as TableView;
const here = table("1", "ACTIVE", "s1");
const floor = [here, table("2", "AVAILABLE", null), table("3", "ACTIVE", "s3"), table("4", "RESERVED", null)];

beforeAll(() => loadInitialLanguage());
afterEach(() => {
  cleanup();
  vi.clearAllMocks();
});

const open = (kind: "move" | "merge", onDone = vi.fn()) =>
  render(<TransferDialog kind={kind} table={here} tables={floor} onClose={vi.fn()} onDone={onDone} />);
const targets = () => [...document.querySelectorAll("[data-transfer-target]")].map((b) => b.getAttribute("data-transfer-target"));

describe("move and merge dialog", () => {
  it("moves to the free table chosen and says where the party went", async () => {
    const onDone = vi.fn();
    calls.move.mockResolvedValue({ data: { success: true }, error: null });
    const shown = vi.spyOn(toastStore, "show");
    open("move", onDone);
    expect(screen.getByText("Move Table 1")).toBeTruthy();
    expect(targets()).toEqual(["2"]);
    expect((screen.getByText("Move", { selector: "button" }) as HTMLButtonElement).disabled).toBe(true);

    fireEvent.click(screen.getByRole("radio", { name: /2/ }));
    fireEvent.click(screen.getByText("Move", { selector: "button" }));
    await waitFor(() => expect(onDone).toHaveBeenCalledWith("move", floor[1]));
    expect(calls.move).toHaveBeenCalledWith("t1", "t2");
    expect(shown).toHaveBeenCalledWith("Moved to Table 2", "success");
    expect(calls.invalidate.mock.calls.flat()).toEqual(["tables", "orders"]);
  });

  it("offers the seated tables for a merge and shows the backend's refusal", async () => {
    const onDone = vi.fn();
    calls.merge.mockResolvedValue({ data: null, error: { message: "Table 3 has a payment on its order; settle it before merging" } });
    const shown = vi.spyOn(toastStore, "show");
    open("merge", onDone);
    expect(targets()).toEqual(["3"]);
    fireEvent.click(screen.getByRole("radio", { name: /3/ }));
    fireEvent.click(screen.getByText("Merge", { selector: "button" }));
    await waitFor(() => expect(shown).toHaveBeenCalledWith("Table 3 has a payment on its order; settle it before merging", "error"));
    expect(calls.merge).toHaveBeenCalledWith("t1", "t3");
    expect(onDone).not.toHaveBeenCalled();
    expect(calls.invalidate).not.toHaveBeenCalled();
  });

  it("says when no table can take the party", () => {
    render(<TransferDialog kind="move" table={here} tables={[here, floor[2]!]} onClose={vi.fn()} onDone={vi.fn()} />);
    expect(screen.getByText("No table is free right now.")).toBeTruthy();
  });
});
