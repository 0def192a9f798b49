import { translate } from "../i18n/i18n";
import { refusalText } from "../i18n/refusals";
import type { BackendError, BackendResult } from "./types";

export type FetchLike = typeof fetch;

export interface HttpRequest {
  method: string;
  url: string;
  headers: Record<string, string>;
  body?: BodyInit | null;
  signal?: AbortSignal;
}

export interface HttpAnswer {
  status: number;
  body: unknown;
  text: string;
}

// Staff read this message in toasts: the browser's own words ("Failed to fetch") tell them nothing, so it
// says in their language that the server cannot be reached, and the cause goes to the log.
function networkError(err: unknown): BackendError {
  console.warn("[Backend] no answer:", err instanceof Error ? err.message : err);
  return { message: translate("errors.unreachable"), code: "NETWORK_ERROR", status: 0 };
}

function parseJson(text: string): unknown {
  if (!text) return null;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/** A refusal the backend coded in the error's details ({code, params}), worded in the reader's language. */
function worded(error: BackendError): BackendError {
  const details = error.details as { code?: unknown; params?: unknown } | null | undefined;
  if (!details || typeof details !== "object" || typeof details.code !== "string") return error;
  const params = details.params && typeof details.params === "object" ? (details.params as Record<string, unknown>) : {};
  return { ...error, message: refusalText({ message: error.message, code: details.code, params }) };
}

/** Turns a non-success answer into the error object the backend sent, or a plain one made from the status. */
export function errorFromAnswer(answer: HttpAnswer): BackendError {
  const body = answer.body as { error?: unknown; message?: unknown; msg?: unknown } | null | undefined;
  const inner = body && typeof body === "object" ? body.error : undefined;
  if (inner && typeof inner === "object" && typeof (inner as BackendError).message === "string") {
    return worded({ status: answer.status, ...(inner as BackendError) });
  }
  const message =
    (typeof inner === "string" && inner) ||
    (body && typeof body === "object" && typeof body.message === "string" && body.message) ||
    (body && typeof body === "object" && typeof body.msg === "string" && body.msg) ||
    answer.text ||
    `Request failed with status ${answer.status}`;
  return { message, status: answer.status };
}

/** One HTTP exchange; never throws: a failed connection answers `{error}` with status 0. */
export async function send(fetchImpl: FetchLike, request: HttpRequest): Promise<BackendResult<HttpAnswer>> {
  try {
    const response = await fetchImpl(request.url, {
      method: request.method,
      headers: request.headers,
      body: request.body ?? null,
      signal: request.signal,
    });
    const text = await response.text();
    const answer: HttpAnswer = { status: response.status, body: parseJson(text), text };
    if (!response.ok) return { data: null, error: errorFromAnswer(answer), status: response.status };
    return { data: answer, error: null, status: response.status };
  } catch (err) {
    return { data: null, error: networkError(err), status: 0 };
  }
}
