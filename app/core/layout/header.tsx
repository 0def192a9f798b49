import { createContext, useContext, useEffect, type ReactNode } from "react";

export interface HeaderState {
  title: string;
  showBack?: boolean;
  backUrl?: string;
  onBack?: () => void;
  rightContent?: ReactNode;
  leftContent?: ReactNode;
}

export const INITIAL_HEADER: HeaderState = { title: "Dashboard", showBack: false };

type HeaderUpdate = (next: HeaderState | ((prev: HeaderState) => HeaderState)) => void;

export const HeaderUpdateContext = createContext<HeaderUpdate | null>(null);

declare global {
  interface Window {
    appUI?: { updateHeader: (state: HeaderState) => void };
  }
}

/** While `active`, the page owns the header; on leaving it keeps the title but drops its contents. */
export function useHeader(state: HeaderState, active = true): void {
  const update = useContext(HeaderUpdateContext);
  const { title, showBack, backUrl, onBack, rightContent, leftContent } = state;
  useEffect(() => {
    if (!active || !update) return;
    update({ title, showBack, backUrl, onBack, rightContent, leftContent });
    return () => update((prev) => ({ ...prev, rightContent: undefined, leftContent: undefined }));
    // onBack is read when the button is pressed; a new closure each render must not re-apply the header.
  }, [active, update, title, showBack, backUrl, rightContent, leftContent]);
}

export interface MerchantHeaderActions {
  setHeaderComponent: (element: ReactNode | null) => void;
  setHeaderActionsHtml: (html: string) => void;
}

export const MerchantHeaderActionsContext = createContext<MerchantHeaderActions | null>(null);

export function useMerchantHeaderActions(): MerchantHeaderActions {
  const actions = useContext(MerchantHeaderActionsContext);
  if (!actions) throw new Error("useMerchantHeaderActions must be used within MerchantHeaderActionsContext");
  return actions;
}

/** The legacy HTML form of header actions, with every script element taken out. */
export function stripScripts(html: string): string {
  const template = document.createElement("template");
  template.innerHTML = html;
  template.content.querySelectorAll("script").forEach((script) => script.remove());
  return template.innerHTML;
}
