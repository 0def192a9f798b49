import type { Page } from "playwright-core";

export const repoRoot: string;
export function stackEnv(): Record<string, string>;
export function sql(text: string): Promise<string>;
export function call(env: Record<string, string>, path: string, body: unknown, token?: string): Promise<any>;
export function findPlainItem(menu: unknown): string;
export function submitDinerRound(env: Record<string, string>, tableToken: string, itemId: string, quantity?: number): Promise<string>;
export function createStore(
  env: Record<string, string>,
  label: string,
): Promise<{ email: string; password: string; merchantId: string; token: string }>;
export function openHarness(): Promise<{ page: Page; errors: Error[]; close(): Promise<void> }>;
