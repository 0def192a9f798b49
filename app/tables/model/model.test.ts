import { describe, expect, it } from "vitest";
import { phonesMayNotReach } from "./dinerReach";
import type { TableView } from "../../data";
import { dinerLink, shownLink } from "./dinerLink";
import { sessionDuration } from "./duration";
import { cellPosition, floorColumns, floorSize, legendCounts, rowsInView, sectionsOf } from "./floorLayout";
import { reuseUnchanged, sameRow } from "./rowReuse";
import { chairsFor, tableShape, type TableShape } from "./shapes";
import { sheetFileName } from "./sheetName";
import { canReserve, shownStatus, tableStatusStyle } from "./status";
import { capacityOf, compareTableNumbers, EMPTY_FORM, formProblem, NEW_SECTION, rowOf } from "./tableForm";
import { newTableToken, readScannedCode, TOKEN_ALPHABET } from "./tableToken";
import { canTransfer, transferTargets, type TransferKind } from "./transfer";

describe("status styles", () => {
  it.each([
    ["ACTIVE", "tables.occupied", "blue"],
    ["AVAILABLE", "tables.available", "green"],
    ["SERVICE_NEEDED", "tables.service", "red"],
    ["BILL_REQUESTED", "tables.bill", "orange"],
    ["RESERVED", "tables.reserved", "slate"],
    ["CLOSED", "tables.unknown", "slate"],
  ])("%s is %s in %s wherever a table is drawn", (status, labelKey, tone) => {
    expect(tableStatusStyle(status)).toEqual({ labelKey, tone });
  });

  it("shows the detailed status, else the stored one, else AVAILABLE", () => {
    expect(shownStatus({ detailedStatus: "ACTIVE", status: "AVAILABLE" })).toBe("ACTIVE");
    expect(shownStatus({ status: "reserved" })).toBe("RESERVED");
    expect(shownStatus({})).toBe("AVAILABLE");
  });

  it.each([["AVAILABLE", true], ["ACTIVE", false], ["SERVICE_NEEDED", false], ["BILL_REQUESTED", false], ["RESERVED", false]])(
    "offers reserving a %s table: %s", (status, offered) => expect(canReserve(status)).toBe(offered),
  );
});

describe("shapes and chairs", () => {
  const count = (shape: TableShape, capacity: number | null, side: (c: { x: number; y: number }) => boolean) =>
    chairsFor(shape, capacity).filter(side).length;
  const top = (c: { y: number }) => c.y < 0;
  const bottom = (shape: TableShape) => (c: { y: number }) => c.y > (shape === "rectangle" ? 170 : 160);

  it.each([
    ["rectangle", 6, 3, 3, 0],
    ["rectangle", 10, 4, 4, 0],
    ["rectangle", null, 3, 3, 0],
    ["square", 2, 1, 1, 2],
    ["square", 12, 3, 3, 2],
    ["square", 0, 1, 1, 2],
  ] as const)("%s with capacity %s: %i top, %i bottom, %i on the sides", (shape, capacity, onTop, onBottom, sides) => {
    expect(count(shape, capacity, top)).toBe(onTop);
    expect(count(shape, capacity, bottom(shape))).toBe(onBottom);
    expect(chairsFor(shape, capacity).length).toBe(onTop + onBottom + sides);
  });

  it.each([[0, 1], [null, 4], [6, 6]] as const)("a round table with capacity %s has %i chairs facing its centre", (capacity, n) => {
    const chairs = chairsFor("round", capacity);
    expect(chairs).toHaveLength(n);
    chairs.forEach((c, i) => {
      expect(c.rotate).toBeCloseTo((i / n) * 360);
      expect(Math.hypot(c.x - 80, c.y - 80)).toBeCloseTo(93);
    });
  });

  it("bars have no chairs; unknown shapes are squares", () => {
    expect(chairsFor("bar", 8)).toEqual([]);
    expect(tableShape("hexagon")).toBe("square");
    expect(tableShape(undefined)).toBe("square");
  });

  it("places a single square-side chair centred, and chairs 12 px outside the outline", () => {
    const [topChair] = chairsFor("square", 4);
    expect(topChair).toMatchObject({ x: 80, y: -16, width: 40, height: 8 });
  });
});

describe("floor", () => {
  it.each([[0, 40, 40], [3, 760, 40], [4, 40, 260], [9, 280, 480]])("cell %i sits at (%i, %i)", (i, left, top) => {
    expect(cellPosition(i)).toEqual({ left, top });
  });

  it("hands out the same position object for the same cell", () => {
    expect(cellPosition(5)).toBe(cellPosition(5));
  });

  it("is at least 800 x 600 and grows with its rows", () => {
    expect(floorSize(3)).toEqual({ width: 1040, height: 600 });
    expect(floorSize(200).height).toBe(80 + 50 * 220);
  });

  it.each([
    [1208, 4, 1040, 40],
    [888, 3, 800, 40],
    [992, 4, 992, 16],
    [520, 2, 512, 16],
    [200, 1, 272, 16],
  ])("in a view %i wide has %i columns and is %i wide, so no column is cut off", (view, columns, width, margin) => {
    expect(floorColumns(view)).toBe(columns);
    expect(floorSize(8, columns, view).width).toBe(width);
    expect(cellPosition(columns, columns, view)).toEqual({ left: margin, top: margin + 220 });
  });

  it.each([
    // tables, scroll, view height, first row, end row
    [1000, 0, 660, 0, 6],
    [1000, 22_000, 660, 96, 106],
    [1000, 54_420, 660, 244, 250],
    [3, 0, 660, 0, 1],
    [0, 0, 660, 0, 0],
  ])("of %i tables scrolled to %i in a view %i high draws rows %i to %i, a view's height either side", (n, top, height, first, end) => {
    expect(rowsInView(n, top, height)).toEqual({ first, end });
  });

  it("lists named sections and counts the legend over the shown tables", () => {
    const tables = [
      { id: "1", local: "Patio", status: "ACTIVE" }, { id: "2", local: null, status: "BILL_REQUESTED" },
      { id: "3", local: "Bar", status: "RESERVED" }, { id: "4", local: "", detailedStatus: "AVAILABLE" },
    ] as unknown as TableView[];
    expect(sectionsOf(tables)).toEqual(["Bar", "Patio"]);
    expect(legendCounts(tables)).toEqual([
      { status: "AVAILABLE", count: 1 }, { status: "ACTIVE", count: 1 }, { status: "SERVICE_NEEDED", count: 0 },
      { status: "BILL_REQUESTED", count: 1 }, { status: "RESERVED", count: 1 },
    ]);
  });

  it.each([
    [61, "1h 1m"], [0.5, "0m"], [59, "59m"], [125, "2h 5m"], [-5, "0m"],
  ])("a session started %s minutes ago has run %s", (minutes, text) => {
    const now = Date.parse("2026-03-14T12:00:00Z");
    expect(sessionDuration(new Date(now - minutes * 60_000).toISOString(), now)).toBe(text);
  });
});

describe("diner link and scanned codes", () => {
  it.each([
    ["http://127.0.0.1:54321/diner/", "http://127.0.0.1:54321/diner/t/VRabcd2345"],
    ["http://127.0.0.1:54321/diner", "http://127.0.0.1:54321/diner/t/VRabcd2345"],
    ["https://order.example.com//", "https://order.example.com/t/VRabcd2345"],
    ["", "/t/VRabcd2345"],
  ])("from %j", (frontUrl, link) => {
    expect(dinerLink(frontUrl, "VRabcd2345")).toBe(link);
    expect(readScannedCode(link)).toEqual({ token: "VRabcd2345" });
  });

  it("shows the link without its web scheme", () => {
    expect(shownLink("https://order.example.com/t/VRabcd2345")).toBe("order.example.com/t/VRabcd2345");
    expect(shownLink("http://x/t/VR1")).toBe("x/t/VR1");
  });

  it.each([
    ["https://order.example.com/#/t/VRabcd2345", { token: "VRabcd2345" }],
    ["https://x/t/VRabcd2345?lang=fr", { token: "VRabcd2345" }],
    ["https://x/t/VRabcd2345/", { token: "VRabcd2345" }],
    ["https://x/t/VRabcd2345x", { problem: "format" }],
    ["https://x/t/VRabcd2345_", { problem: "format" }],
    ["https://x/t/VRabc234", { problem: "format" }],
    ["https://x/VRabcd2345", { problem: "invalid" }],
    ["hello", { problem: "invalid" }],
  ])("%s reads as %j", (text, expected) => expect(readScannedCode(text)).toEqual(expected));

  it("draws new tokens as VR and 8 characters of the alphabet", () => {
    for (let i = 0; i < 200; i++) expect(newTableToken()).toMatch(new RegExp(`^VR[${TOKEN_ALPHABET}]{8}$`));
    // Bytes past the last whole multiple of 55 are skipped rather than folded onto the first letters.
    const bytes = [255, 254, 0, 1, 2, 3, 4, 5, 6, 7];
    expect(newTableToken(() => Uint8Array.from(bytes))).toBe("VRABCDEFGH");
  });
});

describe("table form", () => {
  it.each([["4", 4], ["12abc", 12], ["", 1], ["seats", 1], ["0", 0], ["-3", -3]])("capacity %j reads as %i", (text, n) => {
    expect(capacityOf(text)).toBe(n);
  });

  it.each([
    [{ table_number: " " }, "number_required"],
    [{ table_number: "1", capacity: "0" }, "capacity_min"],
    [{ table_number: "1", capacity: "-2" }, "capacity_min"],
    [{ table_number: "1", local: NEW_SECTION, newSection: "  " }, "section_required"],
    [{ table_number: "1", capacity: "not a number" }, null],
    [{ table_number: "1" }, null],
  ])("%j has problem %s", (fields, problem) => expect(formProblem({ ...EMPTY_FORM, ...fields })).toBe(problem));

  it("saves a typed section, null for the default one, and a token only for new tables", () => {
    const token = () => "VRnewtoken";
    expect(rowOf({ ...EMPTY_FORM, table_number: " 7 ", local: NEW_SECTION, newSection: "Terrace" }, "m1", token)).toEqual({
      merchant_id: "m1", table_number: "7", capacity: 4, local: "Terrace", table_shape: "square", is_active: true, qr_code_token: "VRnewtoken",
    });
    const edited = rowOf({ ...EMPTY_FORM, id: "t1", table_number: "7", qr_code_token: "VRkeepthis" }, "m1", token);
    expect(edited.local).toBeNull();
    expect(edited).not.toHaveProperty("qr_code_token");
  });

  it("orders cards by leading integer, else as text", () => {
    expect(["10", "A1", "9", "2b"].sort(compareTableNumbers)).toEqual(["2b", "9", "10", "A1"]);
  });
});

describe("sheet file names", () => {
  it.each([
    ["12", "Table_12_QRCode.pdf"],
    ["../../etc/passwd", "Table__etc_passwd_QRCode.pdf"],
    ["a/b\\c", "Table_a_b_c_QRCode.pdf"],
    ["Terrasse Été 3", "Table_Terrasse_Été_3_QRCode.pdf"],
    ["<script>\u0000", "Table__script__QRCode.pdf"],
    ["   ", "Table_table_QRCode.pdf"],
    ["x".repeat(200), `Table_${"x".repeat(60)}_QRCode.pdf`],
  ])("%j gives %s", (number, name) => {
    expect(sheetFileName(number)).toBe(name);
    expect(sheetFileName(number)).not.toMatch(/[/\\\u0000]|\.\./);
  });
});

describe("diner addresses phones may not reach", () => {
  it.each([
    ["http://127.0.0.1:54321/diner/", true],
    ["http://localhost/diner/", true],
    ["http://192.168.1.20:8080/", true],
    ["http://10.0.0.5/", true],
    ["http://172.20.1.1/", true],
    ["http://[::1]:8080/", true],
    ["http://counter-pc/", true],
    ["http://bistro.local/", true],
    ["", true],
    ["https://order.example.com/", false],
    ["http://172.32.0.1/", false],
    ["https://203.0.113.9/diner/", false],
  ])("%s: %s", (address, expected) => {
    expect(phonesMayNotReach(address)).toBe(expected);
  });
});

describe("row reuse", () => {
  const row = { id: "t1", status: "AVAILABLE", capacity: 4, session: { started_at: "2026-01-01T10:00:00Z" }, duration: undefined };
  it.each([
    ["the same values", {}, true],
    ["a changed value", { status: "RESERVED" }, false],
    ["a changed nested value", { session: { started_at: "2026-01-01T11:00:00Z" } }, false],
    ["a nested object gone", { session: undefined }, false],
    ["a value added", { local: "Patio" }, false],
  ])("%s: same row is %s", (_, change, same) => {
    expect(sameRow(row, { ...row, ...change })).toBe(same);
  });

  it("keeps the earlier object of each unchanged row and takes the new one of a changed row", () => {
    const first = reuseUnchanged(new Map(), [row, { ...row, id: "t2" }]);
    const next = reuseUnchanged(first.byId, [{ ...row }, { ...row, id: "t2", capacity: 6 }, { ...row, id: "t3" }]);
    expect(next.rows[0]).toBe(first.rows[0]);
    expect(next.rows[1]).not.toBe(first.rows[1]);
    expect(next.rows.map((r) => [r.id, r.capacity])).toEqual([["t1", 4], ["t2", 6], ["t3", 4]]);
    expect([...next.byId.keys()]).toEqual(["t1", "t2", "t3"]);
  });
});

describe("moving and merging tables", () => {
  const table = (id: string, status: string, session: string | null, extra: Record<string, unknown> = {}) =>
    ({ id, table_number: id, status, current_session_id: session, ...extra });
  const here = table("1", "ACTIVE", "s1");
  const floor = [
    here,
    table("2", "AVAILABLE", null),
    table("3", "RESERVED", null),
    table("4", "BILL_REQUESTED", "s4"),
    table("5", "SERVICE_NEEDED", "s5"),
    table("6", "AVAILABLE", null, { is_active: false }),
    table("7", "ACTIVE", "s7", { deleted_at: "2027-01-01T00:00:00.000000Z" }),
    table("8", "AVAILABLE", "s8"),
  ];

  it.each<[TransferKind, string[]]>([
    ["move", ["2"]],
    ["merge", ["4", "5", "8"]],
  ])("a %s offers tables %j", (kind, ids) => {
    expect(transferTargets(kind, here, floor).map((t) => t.id)).toEqual(ids);
  });

  it.each([
    [here, true],
    [table("2", "AVAILABLE", null), false],
    [table("6", "ACTIVE", "s6", { is_active: false }), false],
  ])("a table with a seated party can be moved or merged: %j -> %s", (t, offered) => {
    expect(canTransfer(t)).toBe(offered);
  });
});
