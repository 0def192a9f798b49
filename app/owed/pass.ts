import type { OwedWork } from "../data";

/** What handling one entry came to. */
export interface OwedOutcome {
  /** The entry is settled (done, dropped, or replaced by the follow-ups it owes). */
  done: boolean;
  /** What to tell staff came out (an order's short number), under the handler's announcement. */
  printed?: string | null;
}

/** One kind's handler: runs an entry once, as resumed work (its tickets and receipts say so). */
export interface OwedHandler<E extends OwedWork = OwedWork> {
  run(entry: E): Promise<OwedOutcome>;
  /** The catalogue key of the toast naming what a pass printed. */
  announce?: string;
}

export type OwedHandlers = { [K in OwedWork["kind"]]: OwedHandler<Extract<OwedWork, { kind: K }>> };

export interface PassDeps {
  /** The store's owed work, oldest first, leaving out what this page is working on live. */
  list(merchantId: string): Promise<OwedWork[]>;
  /** Work this page is doing live right now (a payment's follow-ups): a pass leaves it alone but counts it as waiting. */
  held(entry: OwedWork): boolean;
  handlers: OwedHandlers;
}

/** What one pass achieved: announcement key → what printed, and how much still waits. */
export interface OwedPass {
  printed: Record<string, string[]>;
  waiting: number;
}

function handle(entry: OwedWork, handlers: OwedHandlers): Promise<OwedOutcome> {
  const handler = handlers[entry.kind] as OwedHandler;
  return handler.run(entry).catch((error: unknown) => {
    console.error(`[Owed] resuming ${entry.kind} ${entry.id} failed:`, error);
    return { done: false };
  });
}

/**
 * Resumes the store's owed work oldest first, one entry at a time. The follow-ups a payment turns
 * into when its answer arrives (its drawer, receipt, table) run in the same pass; work a handler
 * leaves behind otherwise (a receipt a printer refused) waits for the next.
 */
export async function runOwedPass(merchantId: string, deps: PassDeps): Promise<OwedPass> {
  const pass: OwedPass = { printed: {}, waiting: 0 };
  const known = new Set((await deps.list(merchantId)).map((entry) => entry.id));
  const tried = new Set<string>();
  const eligible = (entry: OwedWork) => !tried.has(entry.id) && (known.has(entry.id) || (!!entry.owed_by && tried.has(entry.owed_by)));
  for (;;) {
    const entry = (await deps.list(merchantId)).find(eligible);
    if (!entry) return pass;
    tried.add(entry.id);
    if (deps.held(entry)) {
      pass.waiting += 1;
      continue;
    }
    const outcome = await handle(entry, deps.handlers);
    if (!outcome.done) pass.waiting += 1;
    const key = deps.handlers[entry.kind].announce;
    if (outcome.printed && key) (pass.printed[key] ??= []).push(outcome.printed);
  }
}
