#!/usr/bin/env node
// A local stand-in for Square's public API, as strict as Square's documentation where the console's
// Square link depends on it: OAuth (authorise page for two sellers, code exchange, refresh, revoke),
// permissions per endpoint, Catalog list with cursors, Devices and device codes (a Terminal is paired
// only through a code, after a moment or when a test asks), Locations, and Terminal checkouts on a
// paired device's id, idempotent per key, one pending per device, completed after a moment or
// cancelled, each change sent as Square's signed webhook.
//
//   node tools/square-standin/server.mjs --port 55044 --webhook-url URL --signature-key KEY \
//        [--app-id ID] [--app-secret SECRET] [--page-size 10] [--device-page-size 2] \
//        [--complete-after-ms 1500] [--pair-after-ms 3000]
//
// Tests steer it through /__standin/* (make an endpoint fail, hang or lose its answer, remove an item, pair a code,
// cancel a checkout, replay a notification, read what it holds).
import { createHash, createHmac, randomBytes, randomInt } from "node:crypto";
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
    devicePageSize: Number(out["device-page-size"] ?? 2),
    completeAfterMs: Number(out["complete-after-ms"] ?? 1500),
    pairAfterMs: Number(out["pair-after-ms"] ?? 3000),
  };
}

const opts = options(process.argv);
const CODE_LIFETIME_MS = 5 * 60 * 1000;
// The permission each endpoint needs, as Square's reference lists it.
const NEEDS = [
  ["GET", /^\/v2\/catalog\/list$/, "ITEMS_READ"],
  ["GET", /^\/v2\/devices$/, "DEVICES_READ"],
  ["POST", /^\/v2\/devices\/codes$/, "DEVICE_CREDENTIAL_MANAGEMENT"],
  ["GET", /^\/v2\/devices\/codes(\/[^/]+)?$/, "DEVICE_CREDENTIAL_MANAGEMENT"],
  ["GET", /^\/v2\/locations$/, "MERCHANT_PROFILE_READ"],
  ["POST", /^\/v2\/terminals\/checkouts(\/[^/]+\/cancel)?$/, "PAYMENTS_WRITE"],
  ["GET", /^\/v2\/terminals\/checkouts\/[^/]+$/, "PAYMENTS_READ"],
];

const token = (prefix) => `${prefix}${randomBytes(24).toString("base64url")}`;
const upperId = (length) => Array.from({ length }, () => "ABCDEFGHJKLMNPQRSTUVWXYZ23456789"[randomInt(32)]).join("");
const serial = () => `995CS${String(randomInt(1e11)).padStart(11, "0")}`;
const iso = (ms = Date.now()) => new Date(ms).toISOString();

function seller(name, terminals) {
  const s = { id: `ML${upperId(12)}`, name, location: `L${upperId(12)}`, catalog: buildCatalog(), codes: new Map(), devices: [] };
  for (const terminal of terminals) pair(s, newCode(s, terminal, Date.now() - 86_400_000));
  return s;
}

// Fresh sellers on every reset, so links left in a database by an earlier run never collide.
const fresh = () => ({
  sellers: [seller("Stand-in Bistro", ["Counter Terminal", "Patio Terminal", "Bar Terminal"]), seller("Second Stand-in Cafe", [])],
  codes: new Map(),        // authorisation code -> {client_id, seller, scopes}
  tokens: new Map(),       // access token -> {expires (ms), seller, scopes}
  refreshTokens: new Map(),// refresh token -> {seller, scopes}
  revocations: [],         // {seller, by}
  checkouts: new Map(),    // id -> {key, fingerprint, seller, checkout}
  codeRequests: new Map(), // seller + idempotency key -> device code id
  webhooks: [],            // every notification sent: {body, signature}
  faults: [],              // {prefix, mode, times}
  tokenTtlSeconds: 30 * 24 * 3600,
  autoComplete: true,      // off: checkouts stay pending, for tests that finish them themselves
  autoPair: true,          // off: codes stay unpaired until a test pairs them
});
let state = fresh();

const squareError = (category, code, detail, field) => ({ errors: [{ category, code, detail, ...(field ? { field } : {}) }] });
const badRequest = (code, detail, field) => squareError("INVALID_REQUEST_ERROR", code, detail, field);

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

function grantOf(req) {
  const auth = req.headers.authorization ?? "";
  const grant = state.tokens.get(auth.replace(/^Bearer /, ""));
  return grant && grant.expires > Date.now() ? grant : null;
}

const sellerById = (id) => state.sellers.find((s) => s.id === id);

function escapeHtml(text) {
  return text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

function authorisePage(url) {
  const q = url.searchParams;
  const pass = (i) => new URLSearchParams({ seller: String(i), state: q.get("state") ?? "", redirect_uri: q.get("redirect_uri") ?? "", client_id: q.get("client_id") ?? "", scope: q.get("scope") ?? "" });
  const link = (id, i, text) => `<a id="${id}" href="/oauth2/authorize/decision?decision=${id === "deny" ? "deny" : "allow"}&amp;${escapeHtml(pass(i).toString())}">${text}</a>`;
  return `<!doctype html><html><head><meta charset="utf-8"><title>Square (local stand-in)</title></head>
<body style="font-family:sans-serif;max-width:28rem;margin:4rem auto">
<h1>Authorise access</h1><p>Application <b>${escapeHtml(q.get("client_id") ?? "")}</b> asks for: ${escapeHtml(q.get("scope") ?? "")}</p>
<p>${link("allow", 0, `Allow as ${escapeHtml(state.sellers[0].name)}`)}</p><p>${link("allow-second", 1, `Allow as ${escapeHtml(state.sellers[1].name)}`)}</p>
<p>${link("deny", 0, "Deny")}</p></body></html>`;
}

function authorise(url, res) {
  const q = url.searchParams;
  if (q.get("client_id") !== opts.appId || !q.get("scope") || !q.get("redirect_uri")?.startsWith("http")) {
    return send(res, 400, badRequest("INVALID_VALUE", "client_id, scope and redirect_uri are required"));
  }
  res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
  res.end(authorisePage(url));
}

function decision(url, res) {
  const q = url.searchParams;
  const target = new URL(q.get("redirect_uri") ?? "");
  if (q.get("decision") === "allow") {
    const code = token("sq0cgp-");
    const chosen = state.sellers[Number(q.get("seller") ?? 0)] ?? state.sellers[0];
    state.codes.set(code, { client_id: q.get("client_id"), seller: chosen.id, scopes: (q.get("scope") ?? "").split(/[ +]/).filter(Boolean) });
    target.searchParams.set("code", code);
  } else {
    target.searchParams.set("error", "access_denied");
    target.searchParams.set("error_description", "user_denied");
  }
  target.searchParams.set("state", q.get("state") ?? "");
  res.writeHead(302, { Location: target.toString() });
  res.end();
}

function issueTokens(grant, refresh = token("EQAA")) {
  const access = token("EAAA");
  const expires = Date.now() + state.tokenTtlSeconds * 1000;
  state.tokens.set(access, { expires, seller: grant.seller, scopes: grant.scopes });
  state.refreshTokens.set(refresh, { seller: grant.seller, scopes: grant.scopes });
  return { access_token: access, token_type: "bearer", expires_at: iso(expires).replace(/\.\d+Z$/, "Z"), merchant_id: grant.seller, refresh_token: refresh, short_lived: false };
}

function exchange(body, res) {
  if (!body || body.client_id !== opts.appId || body.client_secret !== opts.appSecret) {
    return send(res, 401, { message: "Not Authorized", type: "service.not_authorized" });
  }
  const code = state.codes.get(body.code);
  if (body.grant_type === "authorization_code" && code?.client_id === body.client_id) {
    state.codes.delete(body.code);
    return send(res, 200, issueTokens(code));
  }
  const refresh = state.refreshTokens.get(body.refresh_token);
  if (body.grant_type === "refresh_token" && refresh) return send(res, 200, issueTokens(refresh, body.refresh_token));
  return send(res, 400, badRequest("INVALID_GRANT", "The code or refresh token is not valid"));
}

// Revoking ends every token the seller gave this application, whichever token names it.
function revoke(req, body, res) {
  if (req.headers.authorization !== `Client ${opts.appSecret}`) {
    return send(res, 401, { message: "bad authorization header", type: "bad_request.invalid_parameter" });
  }
  if (!body || body.client_id !== opts.appId || Boolean(body.access_token) === Boolean(body.merchant_id)) {
    return send(res, 400, badRequest("INVALID_REQUEST", "client_id and exactly one of access_token or merchant_id are required"));
  }
  const seller = body.merchant_id ?? state.tokens.get(body.access_token)?.seller;
  if (!seller) return send(res, 404, badRequest("NOT_FOUND", "The access token is unknown"));
  const onlyAccess = body.revoke_only_access_token === true && body.access_token;
  for (const [t, g] of state.tokens) if (onlyAccess ? t === body.access_token : g.seller === seller) state.tokens.delete(t);
  if (!onlyAccess) for (const [t, g] of state.refreshTokens) if (g.seller === seller) state.refreshTokens.delete(t);
  state.revocations.push({ seller, by: body.merchant_id ? "merchant_id" : "access_token" });
  send(res, 200, { success: true });
}

/** One page of `all` from the opaque cursor on: {page, cursor} or null for a cursor Square never gave. */
function page(all, url, size) {
  const raw = url.searchParams.get("cursor");
  const start = raw ? Number(Buffer.from(raw, "base64url").toString()) : 0;
  if (!Number.isInteger(start) || start < 0 || start > all.length) return null;
  const limit = Math.min(size, Number(url.searchParams.get("limit")) || size);
  const next = start + limit < all.length ? Buffer.from(String(start + limit)).toString("base64url") : undefined;
  return { items: all.slice(start, start + limit), cursor: next };
}

function paged(res, url, all, size, field) {
  const p = page(all, url, size);
  if (!p) return send(res, 400, badRequest("INVALID_CURSOR", "The cursor is not valid", "cursor"));
  send(res, 200, p.cursor ? { [field]: p.items, cursor: p.cursor } : { [field]: p.items });
}

function catalogPage(s, url, res) {
  const types = (url.searchParams.get("types") ?? "").split(",").filter(Boolean);
  paged(res, url, s.catalog.filter((o) => !types.length || types.includes(o.type)), opts.pageSize, "objects");
}

function newCode(s, name, created = Date.now()) {
  const code = {
    id: upperId(12), name, code: upperId(6), product_type: "TERMINAL_API", location_id: s.location, status: "UNPAIRED",
    pair_by: iso(created + CODE_LIFETIME_MS), created_at: iso(created), status_changed_at: iso(created),
  };
  s.codes.set(code.id, code);
  return code;
}

function pair(s, code) {
  if (code.status !== "UNPAIRED") return;
  const now = iso();
  Object.assign(code, { status: "PAIRED", device_id: serial(), paired_at: now, status_changed_at: now });
  s.devices.push({
    id: `device:${code.device_id}`,
    attributes: { type: "TERMINAL", manufacturer: "SQUARE", model: "T2", name: code.name || "Square Terminal", manufacturers_id: code.device_id, version: "6.58", updated_at: now },
    components: [{ type: "APPLICATION", application_details: { application_type: "TERMINAL_API", version: "6.58", session_location: code.location_id, device_code_id: code.id } }],
    status: { category: "AVAILABLE" },
  });
}

function current(code) {
  if (code.status === "UNPAIRED" && Date.parse(code.pair_by) < Date.now()) Object.assign(code, { status: "EXPIRED", status_changed_at: code.pair_by });
  return code;
}

function createDeviceCode(s, body, res) {
  const key = body?.idempotency_key;
  const wanted = body?.device_code;
  if (typeof key !== "string" || key.length < 1 || key.length > 128) return send(res, 400, badRequest("INVALID_VALUE", "idempotency_key must be 1 to 128 characters", "idempotency_key"));
  if (!wanted || typeof wanted !== "object") return send(res, 400, badRequest("MISSING_REQUIRED_PARAMETER", "Missing required parameter.", "device_code"));
  if (wanted.product_type !== "TERMINAL_API") return send(res, 400, badRequest("BAD_REQUEST", "DeviceCode must contain a product_type", "device_code.product_type"));
  if (wanted.name !== undefined && (typeof wanted.name !== "string" || wanted.name.length > 128)) return send(res, 400, badRequest("INVALID_VALUE", "name is at most 128 characters", "device_code.name"));
  if (wanted.location_id !== undefined && wanted.location_id !== s.location) return send(res, 400, badRequest("NOT_FOUND", "Location not found", "device_code.location_id"));
  const known = state.codeRequests.get(s.id + key);
  if (known) return send(res, 200, { device_code: current(s.codes.get(known)) });
  const code = newCode(s, wanted.name ?? "");
  state.codeRequests.set(s.id + key, code.id);
  if (state.autoPair && opts.pairAfterMs > 0) setTimeout(() => pair(s, current(code)), opts.pairAfterMs);
  send(res, 200, { device_code: code });
}

function deviceCodes(s, url, res, id) {
  if (id) {
    const code = s.codes.get(id);
    return code ? send(res, 200, { device_code: current(code) }) : send(res, 404, badRequest("NOT_FOUND", `Device code ${id} not found`));
  }
  const q = url.searchParams;
  const all = [...s.codes.values()].map(current)
    .filter((c) => (!q.get("status") || q.get("status").split(",").includes(c.status)) && (!q.get("product_type") || c.product_type === q.get("product_type")));
  paged(res, url, all, opts.devicePageSize, "device_codes");
}

function signature(body) {
  return createHmac("sha256", opts.signatureKey).update(opts.webhookUrl + body).digest("base64");
}

async function notify(seller, checkout) {
  const body = JSON.stringify({
    merchant_id: seller,
    type: "terminal.checkout.updated",
    event_id: randomBytes(16).toString("hex"),
    created_at: iso(),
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

function finish(seller, checkout, status, extra = {}, quietly = false) {
  if (checkout.status !== "PENDING") return false;
  Object.assign(checkout, { status, updated_at: iso(), ...extra });
  if (!quietly) void notify(seller, checkout);
  return true;
}

function checkoutProblem(s, body) {
  const c = body?.checkout;
  const key = body?.idempotency_key;
  if (typeof key !== "string" || key.length < 1 || key.length > 64) return ["INVALID_VALUE", "idempotency_key must be 1 to 64 characters", "idempotency_key"];
  if (!c || !Number.isInteger(c.amount_money?.amount) || c.amount_money.amount <= 0 || typeof c.amount_money.currency !== "string") return ["INVALID_VALUE", "checkout.amount_money needs a positive amount and a currency", "checkout.amount_money"];
  if ((c.reference_id ?? "").length > 40) return ["VALUE_TOO_LONG", "reference_id is at most 40 characters", "checkout.reference_id"];
  if ((c.note ?? "").length > 500) return ["VALUE_TOO_LONG", "note is at most 500 characters", "checkout.note"];
  const device = c.device_options?.device_id;
  if (typeof device !== "string" || !device) return ["MISSING_REQUIRED_PARAMETER", "Missing required parameter.", "checkout.device_options.device_id"];
  if (![...s.codes.values()].some((code) => code.status === "PAIRED" && code.device_id === device)) return ["BAD_REQUEST", `Merchant not authorized for device_id=${device}`];
  return null;
}

function createCheckout(s, body, res) {
  const fingerprint = createHash("sha256").update(JSON.stringify(body?.checkout ?? null)).digest("hex");
  const known = [...state.checkouts.values()].find((k) => k.seller === s.id && k.key === body?.idempotency_key);
  if (known) {
    // A replayed key answers the first checkout, whatever became of it; another request under it is refused.
    if (known.fingerprint !== fingerprint) return send(res, 400, badRequest("IDEMPOTENCY_KEY_REUSED", "The idempotency key was used for another request"));
    return send(res, 200, { checkout: known.checkout });
  }
  const problem = checkoutProblem(s, body);
  if (problem) return send(res, 400, badRequest(...problem));
  const c = body.checkout;
  const busy = [...state.checkouts.values()].some((k) => k.seller === s.id && k.checkout.status === "PENDING" && k.checkout.device_options.device_id === c.device_options.device_id);
  if (busy) return send(res, 400, badRequest("BAD_REQUEST", "Another checkout is pending on this device"));
  const now = iso();
  const checkout = {
    id: token("ck_").slice(0, 24), amount_money: c.amount_money, reference_id: c.reference_id, note: c.note,
    device_options: c.device_options, status: "PENDING", created_at: now, updated_at: now, app_id: opts.appId,
    location_id: s.location, deadline_duration: "PT5M", payment_type: "CARD_PRESENT",
  };
  state.checkouts.set(checkout.id, { key: body.idempotency_key, fingerprint, seller: s.id, checkout });
  if (state.autoComplete) setTimeout(() => finish(s.id, checkout, "COMPLETED", { payment_ids: [token("pay_").slice(0, 26)] }), opts.completeAfterMs);
  send(res, 200, { checkout });
}

function checkoutOf(s, id, res) {
  const known = state.checkouts.get(id);
  if (!known || known.seller !== s.id) { send(res, 404, badRequest("NOT_FOUND", `Checkout ${id} not found`)); return null; }
  return known.checkout;
}

function cancelCheckout(s, id, res) {
  const checkout = checkoutOf(s, id, res);
  if (!checkout) return;
  if (!finish(s.id, checkout, "CANCELED", { cancel_reason: "SELLER_CANCELED" })) {
    return send(res, 400, badRequest("BAD_REQUEST", `Checkout ${id} is ${checkout.status} and cannot be canceled`));
  }
  send(res, 200, { checkout });
}

async function control(path, req, res) {
  const body = (await readBody(req)) ?? {};
  if (path === "/__standin/reset") state = fresh();
  else if (path === "/__standin/fault") state.faults.push({ prefix: body.prefix, mode: body.mode ?? "error", times: body.times ?? -1 });
  else if (path === "/__standin/remove") for (const s of state.sellers) s.catalog = s.catalog.filter((o) => o.id !== body.id);
  else if (path === "/__standin/auto-complete") state.autoComplete = Boolean(body.enabled);
  else if (path === "/__standin/auto-pair") state.autoPair = Boolean(body.enabled);
  else if (path === "/__standin/token-ttl") state.tokenTtlSeconds = Number(body.seconds);
  else if (path === "/__standin/pair") {
    for (const s of state.sellers) for (const code of s.codes.values()) if (code.code === body.code || code.id === body.id) pair(s, current(code));
  } else if (path === "/__standin/cancel") {
    const known = state.checkouts.get(body.id);
    // `quietly`: the notification is late, so the backend hears of the cancel only from Square's answers.
    if (known) finish(known.seller, known.checkout, "CANCELED", { cancel_reason: body.reason ?? "BUYER_CANCELED" }, Boolean(body.quietly));
  } else if (path === "/__standin/replay") {
    const last = state.webhooks.at(-1);
    if (last) await fetch(opts.webhookUrl, { method: "POST", headers: { "Content-Type": "application/json", "x-square-hmacsha256-signature": last.signature }, body: last.body });
  } else if (path !== "/__standin/state") return send(res, 404, { error: "unknown control" });
  send(res, 200, {
    sellers: state.sellers.map((s) => ({ id: s.id, name: s.name, location: s.location, codes: [...s.codes.values()], devices: s.devices })),
    tokens: state.tokens.size, refreshTokens: state.refreshTokens.size, accessTokens: [...state.tokens.keys()],
    revocations: state.revocations, checkouts: [...state.checkouts.values()].map((k) => ({ ...k.checkout, idempotency_key: k.key })),
    webhooks: state.webhooks,
  });
}

async function api(req, res, url, s) {
  const path = url.pathname;
  const get = req.method === "GET";
  if (get && path === "/v2/catalog/list") return catalogPage(s, url, res);
  if (get && path === "/v2/devices") return paged(res, url, s.devices, opts.devicePageSize, "devices");
  if (req.method === "POST" && path === "/v2/devices/codes") return createDeviceCode(s, await readBody(req), res);
  const codePath = /^\/v2\/devices\/codes(?:\/([^/]+))?$/.exec(path);
  if (get && codePath) return deviceCodes(s, url, res, codePath[1]);
  if (get && path === "/v2/locations") {
    return send(res, 200, { locations: [{ id: s.location, name: s.name, status: "ACTIVE", merchant_id: s.id, capabilities: ["CREDIT_CARD_PROCESSING"] }] });
  }
  if (req.method === "POST" && path === "/v2/terminals/checkouts") return createCheckout(s, await readBody(req), res);
  const cancel = /^\/v2\/terminals\/checkouts\/([^/]+)\/cancel$/.exec(path);
  if (req.method === "POST" && cancel) return cancelCheckout(s, cancel[1], res);
  const one = /^\/v2\/terminals\/checkouts\/([^/]+)$/.exec(path);
  if (get && one) {
    const checkout = checkoutOf(s, one[1], res);
    return checkout && send(res, 200, { checkout });
  }
  send(res, 404, badRequest("NOT_FOUND", `No endpoint ${req.method} ${path}`));
}

async function route(req, res) {
  const url = new URL(req.url, "http://standin");
  const path = url.pathname;
  if (path.startsWith("/__standin/")) return control(path, req, res);
  const fault = takeFault(path);
  if (fault?.mode === "timeout") return; // never answers
  if (fault?.mode === "lost-answer") return serve(req, discarded(res), url); // acts, but the answer never arrives
  if (fault) return send(res, 500, squareError("API_ERROR", "INTERNAL_SERVER_ERROR", "The stand-in was told to fail"));
  return serve(req, res, url);
}

/** Stands for an answer lost on its way back: the request was carried out, nothing reaches the caller. */
function discarded(res) {
  return { writeHead() {}, end() {}, get headersSent() { return res.headersSent; } };
}

async function serve(req, res, url) {
  const path = url.pathname;
  if (req.method === "GET" && path === "/oauth2/authorize") return authorise(url, res);
  if (req.method === "GET" && path === "/oauth2/authorize/decision") return decision(url, res);
  if (req.method === "POST" && path === "/oauth2/token") return exchange(await readBody(req), res);
  if (req.method === "POST" && path === "/oauth2/revoke") return revoke(req, await readBody(req), res);
  const grant = grantOf(req);
  if (!grant) return send(res, 401, squareError("AUTHENTICATION_ERROR", "UNAUTHORIZED", "This request could not be authorized."));
  const need = NEEDS.find(([method, pattern]) => method === req.method && pattern.test(path));
  if (need && !grant.scopes.includes(need[2])) {
    return send(res, 403, squareError("AUTHENTICATION_ERROR", "INSUFFICIENT_SCOPES", `The merchant has not given your application permission ${need[2]}`));
  }
  return api(req, res, url, sellerById(grant.seller));
}

createServer((req, res) => {
  route(req, res).catch((error) => {
    console.error("square-standin:", error);
    if (!res.headersSent) send(res, 500, squareError("API_ERROR", "INTERNAL_SERVER_ERROR", "stand-in fault"));
  });
}).listen(opts.port, "127.0.0.1", () => console.log(`square-standin: listening on http://127.0.0.1:${opts.port}`));
