import { afterEach, describe, expect, it, vi } from "vitest";
import { composeKitchenTicket, printKitchenTicket } from "./kitchenTicket";
import { composeReceipt } from "./receipt";
import { escpos, installFakeShell } from "./testSupport";
import type { PrintOrder } from "./types";

const SEP = "-".repeat(48);
const TIME = "3/14/2026, 7:05:12 PM";

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("kitchen ticket", () => {
  it("lays out one round with modifier and note exactly", () => {
    const order: PrintOrder = {
      order_number: "ORD-20260314-A1B2C3D4",
      table_number: "7",
      order_items: [
        { submission_round: 1, quantity: 1, item_name: "Rice" },
        {
          submission_round: 2,
          quantity: 2,
          item_name: "Beef Noodles",
          selected_modifiers: [{ name: "Extra spicy" }],
          special_instructions: "no onions",
        },
      ],
    };
    const text = composeKitchenTicket(order, { printerName: "Kitchen", targetRound: 2, printedAt: TIME });
    expect(text).toBe(
      escpos([
        "[init][centre][double][bold]TABLE # 7",
        "[normal][bold off]Printer: Kitchen",
        "Order: #A1B2C3D4",
        `Time: ${TIME}`,
        SEP,
        "",
        "[left][bold][ ROUND 2 ]",
        "[bold off]2 x Beef Noodles",
        "  + Extra spicy",
        "[bold]  NOTE: no onions",
        "[bold off]",
        SEP,
        "[feed][cut]",
      ]),
    );
  });

  it("prints each round's own order note on that round's ticket only", () => {
    const order: PrintOrder = {
      table_number: "5",
      round_notes: { "1": "window seat", "2": "no onions" },
      kitchen_notes: "window seat\nno onions",
      order_items: [{ submission_round: 1, quantity: 1, item_name: "Rice" }, { submission_round: 2, quantity: 1, item_name: "Soup" }],
    };
    const round = (targetRound: number | null) => composeKitchenTicket(order, { printerName: "K", targetRound, printedAt: TIME })!;
    expect(round(2)).toContain(escpos(["[bold off]1 x Soup", "[bold]ORDER NOTE: no onions", "[bold off]"]));
    expect(round(2)).not.toContain("window seat");
    expect(round(1)).toContain("ORDER NOTE: window seat\n");
    expect(round(null).match(/ORDER NOTE/g)).toHaveLength(2);
    const earlier = composeKitchenTicket({ ...order, round_notes: undefined }, { printerName: "K", targetRound: 2, printedAt: TIME })!;
    expect(earlier).not.toContain("ORDER NOTE");
  });

  it("prints every round ascending without a target, skipping cancelled lines but not their heading", () => {
    const order: PrintOrder = {
      order_number: "abcdef123456",
      table_number: 3,
      order_items: [
        { submission_round: 2, quantity: 1, item_name: "Tea", preparation_status: "cancelled" },
        { quantity: 3, item_name: "Dumplings" },
        { submission_round: 0, quantity: 1, item_name: "Soup" },
      ],
    };
    const text = composeKitchenTicket(order, { printerName: "Bar", targetRound: null, printedAt: TIME });
    expect(text).toBe(
      escpos([
        "[init][centre][double][bold]TABLE # 3",
        "[normal][bold off]Printer: Bar",
        "Order: #EF123456",
        `Time: ${TIME}`,
        SEP,
        "",
        "[left][bold][ ROUND 1 ]",
        "[bold off]3 x Dumplings",
        "1 x Soup",
        "",
        "[left][bold][ ROUND 2 ]",
        "[bold off]",
        SEP,
        "[feed][cut]",
      ]),
    );
  });

  it.each([
    ["a resumed print", { resumed: true }, "RESUMED"],
    ["a reprint staff asked for", { reprint: true }, "REPRINT"],
  ])("marks a ticket of %s under the table heading, so the kitchen can tell a repeat", (_case, mark, word) => {
    const order: PrintOrder = { order_number: "ORD-X7-0042", table_number: "5", order_items: [{ quantity: 1, item_name: "Soup" }] };
    const text = composeKitchenTicket(order, { printerName: "Kitchen", targetRound: 1, printedAt: TIME, ...mark });
    expect(text).toBe(
      escpos([
        "[init][centre][double][bold]TABLE # 5",
        `[normal][bold off][bold]${word}`,
        "[bold off]Printer: Kitchen",
        "Order: #0042",
        `Time: ${TIME}`,
        SEP,
        "",
        "[left][bold][ ROUND 1 ]",
        "[bold off]1 x Soup",
        "",
        SEP,
        "[feed][cut]",
      ]),
    );
  });

  it.each([
    ["ORD-X7-0042", "#0042"],
    ["abcdef123456", "#EF123456"],
    ["ord-x7-ab", "#ab"],
    ["A-B-12345678", "#12345678"],
    ["ord-abcdefghij", "#CDEFGHIJ"],
  ])("shortens order number %s to %s", (orderNumber, short) => {
    const text = composeKitchenTicket(
      { order_number: orderNumber, order_items: [{ quantity: 1, item_name: "x" }] },
      { printerName: "K", targetRound: null, printedAt: TIME },
    );
    expect(text).toContain(`Order: ${short}\n`);
  });

  it("sends nothing when the requested round has no line", () => {
    const order: PrintOrder = { order_items: [{ submission_round: 1, quantity: 1, item_name: "x" }] };
    expect(composeKitchenTicket(order, { printerName: "K", targetRound: 4, printedAt: TIME })).toBeNull();
  });

  it("uses the legacy address and name only where the record has none", async () => {
    const calls = installFakeShell();
    const stored: Record<string, string> = { printer_ip: "10.0.0.9", printer_port: "9200", printer_name: "Old Kitchen" };
    vi.stubGlobal("localStorage", { getItem: (key: string) => stored[key] ?? null });
    const order: PrintOrder = { table_number: "1", order_items: [{ quantity: 1, item_name: "x" }] };

    expect(await printKitchenTicket(order, { printer: {} })).toEqual({ success: true });
    expect(await printKitchenTicket(order, { printer: { name: "Grill", ip_address: "10.0.0.5", port: "9100" } })).toEqual({
      success: true,
    });
    expect(calls.map((c) => [c.args.ip, c.args.port, c.args.encoding])).toEqual([
      ["10.0.0.9", "9200", "UTF-8"],
      ["10.0.0.5", "9100", "UTF-8"],
    ]);
    expect(calls[0]!.args.content).toContain("Printer: Old Kitchen\n");
    expect(calls[1]!.args.content).toContain("Printer: Grill\n");
  });

  it.each([
    [{ connection_type: "NETWORK", ip_address: "" }, "Printer IP not configured"],
    [{ connection_type: "USB", ip_address: "10.0.0.5" }, "USB printer not selected"],
  ])("refuses an unconfigured printer %o", async (printer, error) => {
    const calls = installFakeShell();
    const order: PrintOrder = { order_items: [{ quantity: 1, item_name: "x" }] };
    expect(await printKitchenTicket(order, { printer })).toEqual({ success: false, error });
    expect(calls).toEqual([]);
  });
});

describe("receipt", () => {
  const merchant = { name: "Golden Dragon", address: "1 Main St", phone: "555-0100" };

  it("is printed in English whatever language the console speaks", async () => {
    const i18n = await import("../core/i18n/i18n");
    vi.stubGlobal("localStorage", { getItem: () => null, setItem: () => undefined });
    await i18n.setLanguage("fr-FR");
    try {
      const text = composeReceipt(order, { merchant, paymentMethod: "CREDIT_CARD", printedAt: TIME });
      expect(text).toContain("OFFICIAL RECEIPT");
      expect(text).toContain("Paid via: Credit Card");
      expect(composeKitchenTicket(order, { printerName: "Pass", targetRound: null, printedAt: TIME })).toContain("[ ROUND 1 ]");
    } finally {
      await i18n.setLanguage("en-US");
    }
  });

  const order: PrintOrder = {
    order_number: "ORD-X7-0042",
    table_number: "12",
    total_amount: "11.30",
    order_items: [
      {
        quantity: 2,
        item_name: "Dumplings",
        line_total: "10",
        selected_modifiers: [{ name: "Chili oil" }],
        special_instructions: "extra sauce",
      },
      { quantity: 1, item_name: "Tea", line_total: 3, preparation_status: "CANCELLED" },
    ],
  };

  it("lays out a paid receipt exactly", () => {
    const text = composeReceipt(order, {
      merchant: { ...merchant, taxes: [{ name: "GST", type: "PERCENTAGE", value: 0.13 }] },
      paymentMethod: "CASH",
      subtotal: 10,
      discount: 0,
      tipAmount: 2.5,
      tendered: 20,
      printedAt: TIME,
    });
    expect(text).toBe(
      escpos([
        "[init][centre][double][bold]Golden Dragon",
        "[normal][bold off]1 Main St",
        "Tel: 555-0100",
        SEP,
        "[centre][bold]OFFICIAL RECEIPT",
        "[bold off][left]Table: 12",
        "Order: #0042",
        `Date: ${TIME}`,
        SEP,
        "",
        "[left][bold]Dumplings[bold off]",
        "[right]2 x $5.00  $10.00",
        "[left]  + Chili oil",
        "  Note: extra sauce",
        "",
        SEP,
        "[right]Subtotal: $10.00",
        "GST (13%): $1.30",
        "Tip: $2.50",
        "[bold]TOTAL: $11.30",
        "[bold off]",
        "Paid via: Cash",
        "Cash: $20.00",
        "Change: $8.70",
        "",
        "[centre]Thank you for your visit!",
        "Please come again.",
        "[feed][cut]",
      ]),
    );
  });

  it("prints a share as the share it is: its own tax lines, which part, the balance, the method by name, marked as a copy", () => {
    const share = { ...order, total_amount: 3.55 };
    const layout = { merchant: { ...merchant, taxes: [{ name: "Fee", type: "FIXED", value: 2 }] }, subtotal: 3, taxLines: [{ label: "Fee", amount: 0.55 }], printedAt: TIME };
    const text = composeReceipt(share, { ...layout, paymentMethod: "TERMINAL_PAY", equalShare: { index: 1, of: 3 }, balanceDue: 7.1, copy: true });
    expect(text).toContain(escpos(["[centre][bold]OFFICIAL RECEIPT", "COPY", "[bold off][left]Table: 12"]));
    expect(text).toContain(escpos(["[left]Equal share 1 of 3", "[right]Subtotal: $3.00", "Fee: $0.55", "[bold]TOTAL: $3.55", "[bold off]", "Paid via: Card (terminal)", "Balance due: $7.10"]));
    expect(composeReceipt(share, { ...layout, paymentMethod: "SPLIT_BILL", balanceDue: 0 })).toContain(escpos(["Paid via: Split Bill", "Order paid in full"]));
  });

  it.each([
    ["a fraction", [{ name: "GST", type: "PERCENTAGE", value: 0.13 }], ["GST (13%): $1.30"]],
    ["a percentage", [{ name: "GST", type: "PERCENTAGE", value: 13 }], ["GST (13%): $1.30"]],
    ["numeric text", [{ name: "PST", type: "PERCENTAGE", value: "7" }], ["PST (7%): $0.70"]],
    ["a fixed fee and a nameless tax", [{ name: "Bag", type: "FIXED", value: "0.5" }, { type: "PERCENTAGE", value: 5 }], ["Bag: $0.50", "Tax (5%): $0.50"]],
  ])("prints tax lines for %s", (_case, taxes, lines) => {
    const text = composeReceipt(order, { merchant: { ...merchant, taxes }, subtotal: "10.00", printedAt: TIME });
    expect(text).toContain(escpos(["Subtotal: $10.00", ...lines, "[bold]TOTAL: $11.30"]));
  });

  it.each([
    ["no taxes, a tax option and a discount", { tax: 1.3, discount: 2 }, ["Discount: -€2.00", "Tax: €1.30"]],
    ["a zero discount and tip", { tax: 0, discount: 0, tipAmount: 0 }, []],
  ])("prints %s", (_case, amounts, middle) => {
    const text = composeReceipt(order, { merchant, currencySymbol: "€", ...amounts, printedAt: TIME });
    expect(text).toContain(escpos(["[right]Subtotal: €11.30", ...middle, "[bold]TOTAL: €11.30", ""]));
    expect(text).not.toContain("Paid via");
  });
});

describe("kitchen change ticket", () => {
  it("is marked CHANGE and lists only what was added or taken off", async () => {
    const { changeLines } = await import("./kitchenChange");
    const { composeKitchenTicket } = await import("./kitchenTicket");
    const lines = changeLines([
      { line: { item_name: "Burger", quantity: 1, submission_round: 1 }, delta: 2 },
      { line: { item_name: "Fries", quantity: 3, submission_round: 1 }, delta: -1 },
      { line: { item_name: "Soda", quantity: 1, submission_round: 1 }, delta: 0 },
    ]);
    const text = composeKitchenTicket({ table_number: 4, order_number: "VRL-1", order_items: lines }, { printerName: "Grill", targetRound: null, printedAt: "12:00", change: true })!;
    expect(text).toContain("CHANGE\n");
    expect(text).toContain("+2 x Burger\n");
    expect(text).toContain("-1 x Fries\n");
    expect(text).not.toContain("Soda");
  });
});

describe("courses on the kitchen ticket", () => {
  const line = (item_name: string, course: string, extra: Record<string, unknown> = {}) =>
    ({ item_name, quantity: 1, submission_round: 1, course_id: course.toLowerCase(), course_name: course, ...extra });
  const ticket = (lines: object[]) =>
    composeKitchenTicket({ table_number: 7, order_number: "VRL-9", order_items: lines }, { printerName: "Line", targetRound: null, printedAt: "12:00" })!;
  const body = (text: string) => text.slice(text.indexOf("[ ROUND"), text.lastIndexOf("-".repeat(48))).replace(/\x1b[@aE]\S|\x1d!\S/g, "");

  it.each([
    ["the first course now and the later ones held, by course",
      [line("Soup", "Starters"), line("Steak", "Mains", { course_held: true }), line("Cake", "Desserts", { course_held: true }), line("Pie", "Desserts", { course_held: true })],
      "[ ROUND 1 ]\n1 x Soup\nHELD: MAINS\n  1 x Steak\nHELD: DESSERTS\n  1 x Cake\n  1 x Pie\n\n"],
    ["a fired course named under its round",
      [line("Steak", "Mains", { submission_round: 2, course_fired_at: "2026-03-10T12:00:00Z" })], "[ ROUND 2 ]\nFIRE: MAINS\n1 x Steak\n\n"],
    ["a cancelled held line left out",
      [line("Soup", "Starters"), line("Steak", "Mains", { course_held: true, preparation_status: "CANCELLED" })], "[ ROUND 1 ]\n1 x Soup\n\n"],
  ])("prints %s", (_case, lines, expected) => {
    expect(body(ticket(lines))).toBe(expected);
  });
});
