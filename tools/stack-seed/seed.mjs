// Seeds the local stack through the backend's own HTTP API: an account with a store made from a
// template, once per address. Usage: node seed.mjs <backendUrl> <anonKey> <email> <password> <restaurant>
const [backend, anonKey, email, password, restaurant] = process.argv.slice(2);
if (!restaurant) {
  console.error("usage: seed.mjs <backendUrl> <anonKey> <email> <password> <restaurant name>");
  process.exit(2);
}

async function call(path, { method = "POST", body, token } = {}) {
  const headers = { apikey: anonKey, "content-type": "application/json" };
  if (token) headers.authorization = `Bearer ${token}`;
  const res = await fetch(backend + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  const text = await res.text();
  return { status: res.status, json: text ? JSON.parse(text) : null };
}

async function session() {
  const signin = await call("/auth/v1/token?grant_type=password", { body: { email, password } });
  if (signin.status === 200) return signin.json;
  const signup = await call("/auth/v1/signup", {
    body: { email, password, data: { restaurant_name: restaurant, region: "na" } },
  });
  if (signup.status === 422 && signup.json?.error?.code === "user_already_exists") {
    throw new Error(
      `${email} already exists in the stack's database, but not with the password in .local/stack.conf: ` +
        "the database and .local/stack.conf come from different set-ups. To start the local database afresh " +
        "with the current settings (this deletes its data), with your VOREL_PG_PORT and VOREL_BACKEND_PORT " +
        "exported: scripts/stack down && rm -rf .local/pg && scripts/stack up",
    );
  }
  if (signup.status !== 200 || !signup.json.session) {
    throw new Error(`sign-up of ${email} failed: ${signup.status} ${JSON.stringify(signup.json)}`);
  }
  return signup.json.session;
}

async function main() {
  const s = await session();
  if (s.user.app_metadata.merchant_id) {
    console.log(`seed: ${email} already has store ${s.user.app_metadata.merchant_id}`);
    return;
  }
  const templates = await call("/db/v1/query", {
    token: s.access_token,
    body: { op: "select", table: "merchant_templates", columns: ["id", "name"],
            where: [{ col: "is_active", op: "is", value: true }], order: [{ col: "created_at", dir: "desc" }] },
  });
  if (templates.status !== 200 || templates.json.data.length === 0) {
    throw new Error(`no templates to seed from: ${templates.status} ${JSON.stringify(templates.json)}`);
  }
  const template = templates.json.data.find((t) => !/empty/i.test(t.name)) ?? templates.json.data[0];
  const applied = await call("/db/v1/rpc/apply_merchant_template", {
    token: s.access_token,
    body: { p_template_id: template.id, p_restaurant_type: template.name || "Restaurant",
            p_language_code: "en-US", p_supported_languages: ["en-US"] },
  });
  if (applied.status !== 200 || !applied.json?.success) {
    throw new Error(`apply_merchant_template failed: ${applied.status} ${JSON.stringify(applied.json)}`);
  }
  console.log(`seed: ${email} got a store from template "${template.name}"`);
}

main().catch((e) => {
  console.error(`seed: ${e.message}`);
  process.exit(1);
});
