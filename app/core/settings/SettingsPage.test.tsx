// @vitest-environment jsdom
import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useEffect, useState, type ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { HeaderUpdateContext, INITIAL_HEADER, MerchantHeaderActionsContext, useMerchantHeaderActions } from "../layout/header";
import { registerRoutes } from "../router/routeTable";
import SettingsPage from "./SettingsPage";

afterEach(cleanup);

function EmbeddedWithSave() {
  const { setHeaderComponent } = useMerchantHeaderActions();
  useEffect(() => setHeaderComponent(<button type="button">Save</button>), [setHeaderComponent]);
  return <p>profile form</p>;
}

beforeEach(() => {
  const page = async () => ({ default: EmbeddedWithSave });
  registerRoutes({ tabs: {}, pages: {}, publicPages: {}, settingsPages: { profile: page, "table-manage": page } });
});

function Layout() {
  const [, setHeader] = useState(INITIAL_HEADER);
  const [component, setComponent] = useState<ReactNode | null>(null);
  const [actions] = useState(() => ({ setHeaderComponent: setComponent, setHeaderActionsHtml: () => {} }));
  return (
    <HeaderUpdateContext.Provider value={setHeader}>
      <MerchantHeaderActionsContext.Provider value={actions}>
        <header data-testid="header">{component}</header>
        <SettingsPage isActive searchQuery="" />
      </MerchantHeaderActionsContext.Provider>
    </HeaderUpdateContext.Provider>
  );
}

describe("settings page header", () => {
  it("keeps the embedded page's header actions when its active entry is clicked again", async () => {
    const user = userEvent.setup();
    render(<Layout />);
    const entry = () => document.querySelector<HTMLButtonElement>("[data-settings-entry=profile]")!;
    await user.click(entry());
    await waitFor(() => expect(screen.getByTestId("header").textContent).toBe("Save"));

    for (let i = 0; i < 3; i++) await user.click(entry());
    await act(async () => undefined);

    expect(screen.getByTestId("header").textContent).toBe("Save");
  });
});
