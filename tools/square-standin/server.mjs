#!/usr/bin/env node
// A local stand-in for Square's public API, enough for the console's Square link without the internet:
// OAuth (authorise page, code exchange, refresh), Catalog list with cursors, Devices, Locations and
// Terminal checkouts, which complete after a moment and send Square's signed webhook.
//
//   node tools/square-standin/server.mjs --port 55044 --webhook-url URL --signature-key KEY \
//        [--app-id ID] [--app-secret SECRET] [--page-size 10] [--complete-after-ms 1500]
//
// Tests steer it through /__standin/* (make an endpoint fail or hang, remove an item, replay a
// notification, read what it holds).
import { createHmac, randomBytes } from "node:crypto";
import { createServer } from "node:http";
import { buildCatalog } from "./catalog.mjs";

function options(argv) {
  const out = {};
  for (let i = 2; i < argv.length; i += 2) out[argv[i].replace(/^--/, "")] = argv[i + 1];
  const env = process.env;
  return {
    port: Number(out.port ?? env.VOREL_SQUARE_STANDIN_PORT ?? 55044),
    webhookUrl: out["webhook-url"] ?? env.VOREL_SQUARE_WEBHOOK_URL ?? "",
    signatureKey: out["signature-key"] ?? env.VOREL_SQUARE_WEBHOOK_SIGNATURE_KEY ?? "",
    appId: out["app-id"] ?? env.VOREL_SQUARE_APP_ID ?? "sandbox-sq0idb-standin",
    appSecret: out["app-secret"] ?? env.VOREL_SQUARE_APP_SECRET ?? "",
    pageSize: Number(out["page-size"] ?? 10),
    completeAfterMs: Number(out["complete-after-ms"] ?? 1500),
  };
}

const opts = options(process.argv);
const SELLER = "MLSTANDIN0001";
const LOCATION = "LSTANDIN0001";
const DEVICES = [
  { id: "device:995CS397A6475287", name: "Counter Terminal" },
  { id: "device:995CS234B5912346", name: "Patio Terminal" },
];

const fresh = () => ({
  catalog: buildCatalog(),
  codes: new Map(),        // code -> client_id
  tokens: new Map(),       // access token -> expires_at (ms)
  refreshTokens: new Set(),
  checkouts: new Map(),
  webhooks: [],            // every notification sent: {body, signature}
  faults: [],              // {prefix, mode, times}
  tokenTtlSeconds: 30 * 24 * 3600,
  autoComplete: true,      // off: checkouts stay pending, for tests that send the notification themselves
});
let state = fresh();

const token = (prefix) => `${prefix}${randomBytes(24).toString("base64url")}`;
const squareError = (category, code, detail) => ({ errors: [{ category, code, detail }] });

function send(res, status, body, headers = {}) {
  res.writeHead(status, { "Content-Type": "application/json", ...headers });
  res.end(typeof body === "string" ? body : JSON.stringify(body));
}

async function readBody(req) {
  const chunks = [];
  for await (const chunk of req) chunks.push(chunk);
  const text = Buffer.concat(chunks).toString("utf8");
  try {
    return text ? JSON.parse(text) : {};
  } catch {
    return null;
  }
}

/** A fault the tests asked for: an error answer, or no answer at all (the caller's time-out). */
function takeFault(path) {
  const fault = state.faults.find((f) => path.startsWith(f.prefix) && f.times !== 0);
  if (!fault) return null;
  if (fault.times > 0) fault.times -= 1;
  return fault;
}

function bearerValid(req) {
  const auth = req.headers.authorization ?? "";
  const expires = state.tokens.get(auth.replace(/^Bearer /, ""));
  return expires !== undefined && expires > Date.now();
}

function authorisePage(url) {
  const q = url.searchParams;
  const pass = new URLSearchParams({ state: q.get("state") ?? "", redirect_uri: q.get("redirect_uri") ?? "", client_id: q.get("client_id") ?? "" });
  return `<!doctype html><html><head><meta charset="utf-8"><title>Square (local stand-in)</title></head>
<body style="font-family:sans-serif;max-width:28rem;margin:4rem auto">
<h1>Authorise access</h1><p>Application <b>${escapeHtml(q.get("client_id") ?? "")}</b> asks for: ${escapeHtml(q.get("scope") ?? "")}</p>
<p><a id="allow" href="/oauth2/authorize/decision?decision=allow&amp;${escapeHtml(pass.toString())}">Allow</a>
 &nbsp; <a id="deny" href="/oauth2/authorize/decision?decision=deny&amp;${escapeHtml(pass.toString())}">Deny</a></p></body></html>`;
}

function escapeHtml(text) {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

function decision(url, res) {
  const q = url.searchParams;
  const target = new URL(q.get("redirect_uri") ?? "");
  if (q.get("decision") === "allow") {
    const code = token("sq0cgp-");
    state.codes.set(code, q.get("client_id"));
    target.searchParams.set("code", code);
  } else {
    target.searchParams.set("error", "access_denied");
    target.searchParams.set("error_description", "user_denied");
  }
  target.searchParams.set("state", q.get("state") ?? "");
  res.writeHead(302, { Location: target.toString() });
  res.end();
}

function issueTokens() {
  const access = token("EAAA");
  const refresh = token("EQAA");
  const expires = Date.now() + state.tokenTtlSeconds * 1000;
  state.tokens.set(access, expires);
  state.refreshTokens.add(refresh);
  return { access_token: access, token_type: "bearer", expires_at: new Date(expires).toISOString().replace(/\.\d+Z$/, "Z"), merchant_id: SELLER, refresh_token: refresh, short_lived: false };
}

function exchange(body, res) {
  if (!body || body.client_id !== opts.appId || body.client_secret !== opts.appSecret) {
    return send(res, 401, { message: "Not Authorized", type: "service.not_authorized" });
  }
  if (body.grant_type === "authorization_code" && state.codes.get(body.code) === body.client_id) {
    state.codes.delete(body.code);
    return send(res, 200, issueTokens());
  }
  if (body.grant_type === "refresh_token" && state.refreshTokens.has(body.refresh_token)) {
    return send(res, 200, { ...issueTokens(), refresh_token: body.refresh_token });
  }
  return send(res, 400, squareError("INVALID_REQUEST_ERROR", "INVALID_GRANT", "The code or refresh token is not valid"));
}

function catalogPage(url, res) {
  const types = (url.searchParams.get("types") ?? "").split(",").filter(Boolean);
  const all = state.catalog.filter((o) => !types.length || types.includes(o.type));
  const start = Number(url.searchParams.get("cursor") || 0);
  if (!Number.isInteger(start) || start < 0 || start > all.length) return send(res, 400, squareError("INVALID_REQUEST_ERROR", "INVALID_CURSOR", "Invalid cursor"));
  const objects = all.slice(start, start + opts.pageSize);
  const next = start + opts.pageSize < all.length ? String(start + opts.pageSize) : undefined;
  send(res, 200, next ? { objects, cursor: next } : { objects });
}

function devices(res) {
  send(res, 200, {
    devices: DEVICES.map((d) => ({
      id: d.id,
      attributes: { type: "TERMINAL", manufacturer: "Square", model: "T2", name: d.name, manufacturers_id: d.id.slice(7), version: "6.1.0" },
      status: { category: "AVAILABLE" },
    })),
  });
}

function signature(body) {
  return createHmac("sha256", opts.signatureKey).update(opts.webhookUrl + body).digest("base64");
}

async function notify(checkout) {
  const body = JSON.stringify({
    merchant_id: SELLER,
    type: "terminal.checkout.updated",
    event_id: randomBytes(16).toString("hex"),
    created_at: new Date().toISOString(),
    data: { type: "checkout.event", id: checkout.id, object: { checkout } },
  });
  const sig = signature(body);
  state.webhooks.push({ body, signature: sig });
  try {
    await fetch(opts.webhookUrl, { method: "POST", headers: { "Content-Type": "application/json", "x-square-hmacsha256-signature": sig }, body });
  } catch (error) {
    console.error("square-standin: webhook delivery failed:", error.message);
  }
}

function createCheckout(body, res) {
  const c = body?.checkout;
  const amount = c?.amount_money?.amount;
  if (!body?.idempotency_key || !Number.isInteger(amount) || amount <= 0 || !c?.device_options?.device_id) {
    return send(res, 400, squareError("INVALID_REQUEST_ERROR", "INVALID_VALUE", "checkout.amount_money and device_options.device_id are required"));
  }
  const known = [...state.checkouts.values()].find((k) => k.idempotency_key === body.idempotency_key);
  if (known) return send(res, 200, { checkout: known.checkout });
  const now = new Date().toISOString();
  const checkout = {
    id: token("ck_").slice(0, 24), amount_money: c.amount_money, reference_id: c.reference_id, note: c.note,
    device_options: c.device_options, status: "PENDING", created_at: now, updated_at: now, app_id: opts.appId,
    location_id: LOCATION, deadline_duration: "PT5M", payment_type: "CARD_PRESENT",
  };
  state.checkouts.set(checkout.id, { idempotency_key: body.idempotency_key, checkout });
  if (state.autoComplete) setTimeout(() => {
    checkout.status = "COMPLETED";
    checkout.updated_at = new Date().toISOString();
    checkout.payment_ids = [token("pay_").slice(0, 26)];
    void notify(checkout);
  }, opts.completeAfterMs);
  send(res, 200, { checkout });
}

// Square cancels a checkout still waiting on the device; one already paid cannot be cancelled.
function cancelCheckout(id, res) {
  const known = state.checkouts.get(id);
  if (!known) return send(res, 404, squareError("INVALID_REQUEST_ERROR", "NOT_FOUND", `No checkout ${id}`));
  if (known.checkout.status === "COMPLETED") {
    return send(res, 400, squareError("INVALID_REQUEST_ERROR", "BAD_REQUEST", "The checkout is already COMPLETED and cannot be canceled"));
  }
  known.checkout.status = "CANCELED";
  known.checkout.updated_at = new Date().toISOString();
  void notify(known.checkout);
  send(res, 200, { checkout: known.checkout });
}

async function control(path, req, res) {
  const body = (await readBody(req)) ?? {};
  if (path === "/__standin/reset") state = fresh();
  else if (path === "/__standin/fault") state.faults.push({ prefix: body.prefix, mode: body.mode ?? "error", times: body.times ?? -1 });
  else if (path === "/__standin/remove") state.catalog = state.catalog.filter((o) => o.id !== body.id);
  else if (path === "/__standin/auto-complete") state.autoComplete = Boolean(body.enabled);
  else if (path === "/__standin/token-ttl") state.tokenTtlSeconds = Number(body.seconds);
  else if (path === "/__standin/replay") {
    const last = state.webhooks.at(-1);
    if (last) await fetch(opts.webhookUrl, { method: "POST", headers: { "Content-Type": "application/json", "x-square-hmacsha256-signature": last.signature }, body: last.body });
  } else if (path !== "/__standin/state") return send(res, 404, { error: "unknown control" });
  send(res, 200, {
    tokens: state.tokens.size, refreshTokens: state.refreshTokens.size, checkouts: [...state.checkouts.values()].map((k) => k.checkout),
    webhooks: state.webhooks, accessTokens: [...state.tokens.keys()],
  });
}

async function route(req, res) {
  const url = new URL(req.url, "http://standin");
  const path = url.pathname;
  if (path.startsWith("/__standin/")) return control(path, req, res);
  const fault = takeFault(path);
  if (fault?.mode === "timeout") return; // never answers
  if (fault) return send(res, 500, squareError("API_ERROR", "INTERNAL_SERVER_ERROR", "The stand-in was told to fail"));
  if (req.method === "GET" && path === "/oauth2/authorize") {
    res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    return res.end(authorisePage(url));
  }
  if (req.method === "GET" && path === "/oauth2/authorize/decision") return decision(url, res);
  if (req.method === "POST" && path === "/oauth2/token") return exchange(await readBody(req), res);
  if (!bearerValid(req)) return send(res, 401, squareError("AUTHENTICATION_ERROR", "UNAUTHORIZED", "The access token is missing, expired or revoked"));
  if (req.method === "GET" && path === "/v2/catalog/list") return catalogPage(url, res);
  if (req.method === "GET" && path === "/v2/devices") return devices(res);
  if (req.method === "GET" && path === "/v2/locations") {
    return send(res, 200, { locations: [{ id: LOCATION, name: "Stand-in Bistro", status: "ACTIVE", merchant_id: SELLER, capabilities: ["CREDIT_CARD_PROCESSING"] }] });
  }
  if (req.method === "POST" && path === "/v2/terminals/checkouts") return createCheckout(await readBody(req), res);
  const cancel = req.method === "POST" && path.match(/^\/v2\/terminals\/checkouts\/([^/]+)\/cancel$/);
  if (cancel) return cancelCheckout(decodeURIComponent(cancel[1]), res);
  send(res, 404, squareError("INVALID_REQUEST_ERROR", "NOT_FOUND", `No endpoint ${req.method} ${path}`));
}

createServer((req, res) => {
  route(req, res).catch((error) => {
    console.error("square-standin:", error);
    if (!res.headersSent) send(res, 500, squareError("API_ERROR", "INTERNAL_SERVER_ERROR", "stand-in fault"));
  });
}).listen(opts.port, "127.0.0.1", () => console.log(`square-standin: listening on http://127.0.0.1:${opts.port}`));
