// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { IpAddressInput } from "./IpAddressInput";

afterEach(cleanup);

function Harness({ initial = "", reports }: { initial?: string; reports: string[] }) {
  const [value, setValue] = useState(initial);
  return (
    <>
      <IpAddressInput
        value={value}
        onChange={(next) => {
          reports.push(next);
          setValue(next);
        }}
      />
      <button onClick={() => setValue("172.16.0.1")}>reset</button>
    </>
  );
}

const boxes = () => screen.getAllByRole("textbox") as HTMLInputElement[];
const shown = () => boxes().map((b) => b.value);

describe("IP address input", () => {
  it("caps an octet at 255 and moves on after three digits", async () => {
    const reports: string[] = [];
    render(<Harness reports={reports} />);
    await userEvent.type(boxes()[0]!, "300");
    expect(shown()).toEqual(["255", "", "", ""]);
    expect(document.activeElement).toBe(boxes()[1]);
    await userEvent.keyboard("1a6.8 1");
    expect(shown()).toEqual(["255", "16", "8", "1"]);
    expect(reports.at(-1)).toBe("255.16.8.1");
  });

  it.each([
    ["127.0.0.1", "127.0.0.1"],
    ["192.168.1.20", "192.168.1.20"],
    ["10 0{Enter}5.7", "10.0.5.7"],
  ])("types %s as a whole address", async (keys, address) => {
    const reports: string[] = [];
    render(<Harness reports={reports} />);
    await userEvent.type(boxes()[0]!, keys);
    expect(reports.at(-1)).toBe(address);
  });

  it("reports partial addresses as typed and goes back on Backspace in an empty box", async () => {
    const reports: string[] = [];
    render(<Harness reports={reports} />);
    await userEvent.type(boxes()[0]!, "19216{Enter}");
    expect(reports.at(-1)).toBe("192.16..");
    expect(document.activeElement).toBe(boxes()[2]);
    await userEvent.keyboard("{Backspace}");
    expect(document.activeElement).toBe(boxes()[1]);
    await userEvent.keyboard("{Backspace}{Backspace}");
    await userEvent.click(boxes()[0]!);
    await userEvent.keyboard("{Backspace}{Backspace}{Backspace}");
    expect(reports.at(-1)).toBe("");
  });

  it.each([
    ["10.0.0.256", ["10", "0", "0", "255"]],
    ["  192.168.1.20 ", ["192", "168", "1", "20"]],
    ["10.x", ["10", "", "", ""]],
  ])("splits a pasted %s across the boxes", async (text, octets) => {
    const reports: string[] = [];
    render(<Harness initial="1.2.3.4" reports={reports} />);
    await userEvent.click(boxes()[0]!);
    await userEvent.paste(text);
    expect(shown()).toEqual(octets);
    expect(reports).toEqual([octets.join(".")]);
  });

  it("takes a new value from outside", async () => {
    render(<Harness initial="10.0.0" reports={[]} />);
    expect(shown()).toEqual(["10", "0", "0", ""]);
    await userEvent.click(screen.getByText("reset"));
    expect(shown()).toEqual(["172", "16", "0", "1"]);
  });
});
