// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ConfirmDialog } from "./ConfirmDialog";
import { Dialog, DialogContent } from "./Dialog";
import { Input } from "./Input";
import { listPlacement, SelectBox } from "./SelectBox";

afterEach(cleanup);

describe("SelectBox", () => {
  const options = [{ value: "a", label: "Apple" }, { value: "v", label: "Avocado" }, { value: "b", label: "Banana", disabled: true }, { value: "c", label: "Cherry" }];

  it("opens without highlight, moves with wrapping arrows, skips choosing a disabled option and chooses with Enter", () => {
    const onChange = vi.fn();
    render(<SelectBox options={options} value="a" onChange={onChange} />);
    const control = screen.getByRole("combobox");
    expect(control.textContent).toContain("Apple");
    fireEvent.click(control);
    expect(document.querySelector("[data-highlighted]")).toBeNull();
    fireEvent.keyDown(control, { key: "ArrowUp" });
    expect(document.querySelector("[data-highlighted]")?.textContent).toBe("Cherry");
    fireEvent.keyDown(control, { key: "ArrowDown" });
    expect(document.querySelector("[data-highlighted]")?.textContent).toContain("Apple");
    fireEvent.keyDown(control, { key: "ArrowDown" });
    fireEvent.keyDown(control, { key: "ArrowDown" });
    fireEvent.keyDown(control, { key: "Enter" });
    expect(onChange).not.toHaveBeenCalled();
    fireEvent.keyDown(control, { key: "ArrowDown" });
    fireEvent.keyDown(control, { key: "Enter" });
    expect(onChange).toHaveBeenCalledWith("c");
    expect(screen.queryByRole("listbox")).toBeNull();
  });

  it("shows the placeholder when nothing is chosen and closes on an outside press", () => {
    render(<SelectBox options={options} value={null} placeholder="Pick fruit" />);
    fireEvent.click(screen.getByRole("combobox"));
    expect(screen.getByRole("listbox")).toBeTruthy();
    fireEvent.pointerDown(document.body);
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(screen.getByRole("combobox").textContent).toContain("Pick fruit");
  });
});

describe("SelectBox list placement", () => {
  it.each([
    ["room below", { top: 100, bottom: 144 }, 800, "bottom", "bottom", 240],
    ["near the bottom edge", { top: 600, bottom: 644 }, 680, "bottom", "top", 240],
    ["short room below but enough to scroll", { top: 420, bottom: 464 }, 680, "bottom", "bottom", 204],
    ["asked above without room there", { top: 40, bottom: 84 }, 680, "top", "bottom", 240],
  ] as const)("%s", (_case, anchor, height, asked, side, maxHeight) => {
    expect(listPlacement(anchor, height, asked)).toEqual({ side, maxHeight });
  });
});

describe("searchable SelectBox", () => {
  const zones = [
    { value: "Europe/Paris", label: "Europe/Paris", rightLabel: "(UTC+1)" },
    { value: "America/New_York", label: "America/New York", rightLabel: "(UTC-5)" },
    { value: "America/Los_Angeles", label: "America/Los Angeles", rightLabel: "(UTC-8)" },
  ];

  it("narrows the list to the typed words and takes the first match with Enter", () => {
    const onChange = vi.fn();
    render(<SelectBox searchable options={zones} value="Europe/Paris" onChange={onChange} />);
    fireEvent.click(screen.getByRole("combobox"));
    const search = screen.getByRole("searchbox");
    fireEvent.change(search, { target: { value: "america los" } });
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(["America/Los Angeles(UTC-8)"]);
    fireEvent.change(search, { target: { value: "new_york" } });
    fireEvent.keyDown(search, { key: "Enter" });
    expect(onChange).toHaveBeenCalledWith("America/New_York");
  });

  it("says when nothing matches", () => {
    render(<SelectBox searchable options={zones} value={null} />);
    fireEvent.click(screen.getByRole("combobox"));
    fireEvent.change(screen.getByRole("searchbox"), { target: { value: "Mars" } });
    expect(screen.queryAllByRole("option")).toHaveLength(0);
    expect(screen.getByText("No matching results")).toBeTruthy();
  });
});

describe("number Input", () => {
  it("steps through onChange with the value as text, the name and type number, within bounds", () => {
    const onChange = vi.fn();
    const { rerender } = render(<Input type="number" name="price" value="1.2" step="0.01" max={1.21} onChange={onChange} />);
    fireEvent.click(screen.getByLabelText("Increase"));
    expect(onChange.mock.calls[0]![0].target).toMatchObject({ value: "1.21", name: "price", type: "number" });
    rerender(<Input type="number" name="price" value="1.21" step="0.01" max={1.21} onChange={onChange} />);
    fireEvent.click(screen.getByLabelText("Increase"));
    expect(onChange).toHaveBeenCalledTimes(1);
  });

  it("shows a value without onChange read-only", () => {
    render(<Input value="fixed" />);
    expect((screen.getByDisplayValue("fixed") as HTMLInputElement).readOnly).toBe(true);
  });
});

describe("Dialog focus", () => {
  function Opener({ open }: { open: boolean }) {
    return (
      <>
        <button type="button">choose a file</button>
        <Dialog open={open}>
          <DialogContent><p>crop</p></DialogContent>
        </Dialog>
      </>
    );
  }

  it("takes the focus from the control that opened it, so its keys stay in the dialog, and gives it back", async () => {
    const { rerender } = render(<Opener open={false} />);
    const opener = screen.getByText("choose a file");
    opener.focus();
    rerender(<Opener open />);
    await act(() => new Promise((resolve) => requestAnimationFrame(resolve)));
    expect(screen.getByRole("dialog").contains(document.activeElement)).toBe(true);
    rerender(<Opener open={false} />);
    expect(document.activeElement).toBe(opener);
  });
});

describe("ConfirmDialog", () => {
  it("cancel runs onCancel and closes; confirm leaves closing to the caller", () => {
    const onOpenChange = vi.fn();
    const onCancel = vi.fn();
    const onConfirm = vi.fn();
    render(<ConfirmDialog open onOpenChange={onOpenChange} title="Delete?" onConfirm={onConfirm} onCancel={onCancel} />);
    fireEvent.click(screen.getByText("Confirm"));
    expect(onConfirm).toHaveBeenCalled();
    expect(onOpenChange).not.toHaveBeenCalled();
    fireEvent.click(screen.getByText("Cancel"));
    expect(onCancel).toHaveBeenCalled();
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it("while loading, disables both buttons and ignores Escape and the overlay", () => {
    const onOpenChange = vi.fn();
    render(<ConfirmDialog open isLoading onOpenChange={onOpenChange} title="Reset?" onConfirm={() => {}} />);
    expect(screen.getByText("Processing...").closest("button")?.disabled).toBe(true);
    act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
    fireEvent.click(document.querySelector("[data-dialog-overlay]")!);
    expect(onOpenChange).not.toHaveBeenCalled();
  });

  it("closes on Escape when idle", () => {
    const onOpenChange = vi.fn();
    render(<ConfirmDialog open onOpenChange={onOpenChange} title="Reset?" onConfirm={() => {}} />);
    act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });
});
