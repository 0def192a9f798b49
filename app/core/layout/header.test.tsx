// @vitest-environment jsdom
import { cleanup, render } from "@testing-library/react";
import { useState, type ReactNode } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { HeaderUpdateContext, INITIAL_HEADER, useHeader, useMerchantHeaderActions, type HeaderState } from "./header";

afterEach(cleanup);

function Page({ active, right }: { active: boolean; right: ReactNode }) {
  useHeader({ title: "Orders", showBack: true, backUrl: "/home", rightContent: right }, active);
  return null;
}

const REFRESH = <b>refresh</b>;

function Harness({ active, onHeader }: { active: boolean; onHeader: (h: HeaderState) => void }) {
  const [header, setHeader] = useState<HeaderState>(INITIAL_HEADER);
  onHeader(header);
  return (
    <HeaderUpdateContext.Provider value={setHeader}>
      <Page active={active} right={REFRESH} />
    </HeaderUpdateContext.Provider>
  );
}

describe("useHeader", () => {
  it("applies the page's header while active and keeps only the title once inactive", () => {
    let seen: HeaderState = INITIAL_HEADER;
    const { rerender } = render(<Harness active onHeader={(h) => (seen = h)} />);
    expect(seen).toMatchObject({ title: "Orders", showBack: true, backUrl: "/home" });
    expect(seen.rightContent).toBeTruthy();
    rerender(<Harness active={false} onHeader={(h) => (seen = h)} />);
    expect(seen.title).toBe("Orders");
    expect(seen.rightContent).toBeUndefined();
  });

  it("refuses header actions outside the signed-in layout", () => {
    const Reader = () => {
      useMerchantHeaderActions();
      return null;
    };
    expect(() => render(<Reader />)).toThrow("useMerchantHeaderActions must be used within MerchantHeaderActionsContext");
  });
});
