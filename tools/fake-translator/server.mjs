#!/usr/bin/env node
// A stand-in translation provider for the local stack and the tests, deterministic: "Burger" in
// "fr-FR" is "[fr] Burger". It speaks the two provider APIs the backend's ai-translate knows:
//   POST /v1/chat/completions  (OpenAI-compatible; the user message is the backend's JSON request)
//   POST /translate            (LibreTranslate-compatible)
// Paths under /faulty/<fault>/ answer like a broken provider, for the backend's tests:
//   missing-language (drops the last target), overlong (a huge name), not-json (prose).
// Like the real services it refuses a chat request without a model, a temperature sent to a model that
// takes only its own ("fixed-temperature"), and LibreTranslate language codes it does not know.
// Usage: node server.mjs [--port N] [--port-file FILE]   (port 0 picks a free one)
import { createServer } from "node:http";
import { writeFileSync } from "node:fs";

const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};

const primary = (tag) => String(tag).split("-")[0].toLowerCase();
const mark = (lang, text) => (text ? `[${primary(lang)}] ${text}` : "");

function translations(request) {
  const out = {};
  for (const lang of request.target_langs) {
    const same = primary(lang) === primary(request.source_lang);
    out[lang] = same
      ? { name: request.name.trim(), description: request.description.trim() }
      : { name: mark(lang, request.name), description: mark(lang, request.description) };
  }
  return out;
}

function faulty(fault, request, result) {
  if (fault === "missing-language") delete result[request.target_langs.at(-1)];
  if (fault === "overlong") result[request.target_langs[0]].name = "x".repeat(5000);
  return result;
}

// LibreTranslate's codes: bare ISO 639-1, with "zt" for Chinese in traditional script.
const LIBRE_CODES = new Set(["ar", "de", "en", "es", "fr", "hi", "id", "it", "ja", "ko", "nl", "pl", "pt", "ru", "th", "tr", "uk", "vi", "zh", "zt"]);

const refusal = (message, param) => ({ error: { message, type: "invalid_request_error", param, code: param ? "unsupported_value" : null } });

function chatRefusal(body) {
  if (typeof body.model !== "string" || !body.model) return refusal("you must provide a model parameter", null);
  if (body.model === "fixed-temperature" && "temperature" in body) return refusal("Unsupported value: 'temperature' does not support this value with this model. Only the default (1) value is supported.", "temperature");
  return null;
}

function chatCompletion(body, fault) {
  const request = JSON.parse(body.messages.at(-1).content);
  const content = fault === "not-json" ? "Sure! Here are your translations." : JSON.stringify(faulty(fault, request, translations(request)));
  return { id: "fake", object: "chat.completion", choices: [{ index: 0, message: { role: "assistant", content }, finish_reason: "stop" }] };
}

function libreTranslate(body) {
  const texts = Array.isArray(body.q) ? body.q : [body.q];
  return { translatedText: texts.map((t) => mark(body.target, t)) };
}

const server = createServer((req, res) => {
  let raw = "";
  req.setEncoding("utf8");
  req.on("data", (chunk) => (raw += chunk));
  req.on("end", () => {
    const answer = (status, payload) => {
      res.writeHead(status, { "content-type": "application/json" });
      res.end(typeof payload === "string" ? payload : JSON.stringify(payload));
    };
    const match = /^(?:\/faulty\/([a-z-]+))?(\/v1\/chat\/completions|\/translate)$/.exec(req.url ?? "");
    if (req.method !== "POST" || !match) return answer(404, { error: "not found" });
    try {
      const body = JSON.parse(raw);
      if (match[2] === "/translate") {
        const unknown = [body.source, body.target].find((code) => !LIBRE_CODES.has(code));
        return unknown === undefined ? answer(200, libreTranslate(body)) : answer(400, { error: `${unknown} is not supported` });
      }
      const refused = chatRefusal(body);
      return refused ? answer(400, refused) : answer(200, chatCompletion(body, match[1]));
    } catch (err) {
      return answer(400, { error: String(err?.message ?? err) });
    }
  });
});

server.listen(Number(arg("--port", "0")), "127.0.0.1", () => {
  const { port } = server.address();
  const portFile = arg("--port-file");
  if (portFile) writeFileSync(portFile, String(port));
  console.log(`fake-translator listening on 127.0.0.1:${port}`);
});
for (const signal of ["SIGINT", "SIGTERM"]) process.on(signal, () => server.close(() => process.exit(0)));
