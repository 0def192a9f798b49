import { createBackendClient, memoryStorage, setBackendClient, type BackendClient, type KeyValueStorage } from "../../core/backend";
import type { WireQuery } from "../../core/backend/queryBuilder";

type Row = Record<string, unknown>;
export type RpcHandler = (args: Record<string, unknown>, headers: Headers) => unknown | Response;

export interface Recorded {
  path: string;
  body: unknown;
  headers: Headers;
}

function matches(row: Row, where: WireQuery["where"] = []): boolean {
  return where.every(({ col, op, value }) => {
    const v = row[col] as never;
    switch (op) {
      case "eq": return v === value;
      case "neq": return v !== value;
      case "gt": return v > (value as never);
      case "gte": return v >= (value as never);
      case "lt": return v < (value as never);
      case "lte": return v <= (value as never);
      case "in": return (value as unknown[]).includes(v);
      case "is": return (v ?? null) === value;
    }
  });
}

function ordered(rows: Row[], order: WireQuery["order"] = []): Row[] {
  return [...rows].sort((a, b) => {
    for (const { col, dir } of order) {
      const x = String(a[col] ?? "");
      const y = String(b[col] ?? "");
      if (x !== y) return (x < y ? -1 : 1) * (dir === "desc" ? -1 : 1);
    }
    return 0;
  });
}

/**
 * An in-memory stand-in for the backend's data endpoints, enough for the sync engine's queries:
 * filters, ordering, paging, counts and procedures. Every request is recorded.
 */
export class FakeBackend {
  tables: Record<string, Row[]> = {};
  rpcs: Record<string, RpcHandler> = {};
  /** Object names per "bucket/folder". */
  objects: Record<string, string[]> = {};
  requests: Recorded[] = [];
  /** Answer the next matching requests with this status instead of running them. */
  failWhen: ((path: string, body: unknown) => number | null) | null = null;
  client: BackendClient;

  constructor(storage: KeyValueStorage = memoryStorage()) {
    this.client = createBackendClient({
      url: "http://backend.test",
      anonKey: "anon",
      storage,
      autoRefreshToken: false,
      fetch: (input, init) => this.handle(String(input), init ?? {}),
    });
  }

  install(): this {
    setBackendClient(this.client);
    return this;
  }

  queries(table?: string): WireQuery[] {
    return this.requests
      .filter((r) => r.path === "/db/v1/query")
      .map((r) => r.body as WireQuery)
      .filter((q) => !table || q.table === table);
  }

  private async handle(url: string, init: RequestInit): Promise<Response> {
    const path = new URL(url).pathname;
    const body: unknown = typeof init.body === "string" ? JSON.parse(init.body) : (init.body ?? null);
    const headers = new Headers(init.headers);
    this.requests.push({ path, body, headers });
    const status = this.failWhen?.(path, body);
    if (status) return Response.json({ error: { message: `fake failure ${status}`, status } }, { status });
    if (path === "/db/v1/query") return Response.json(this.query(body as WireQuery));
    if (path.startsWith("/db/v1/rpc/")) {
      const handler = this.rpcs[decodeURIComponent(path.slice("/db/v1/rpc/".length))];
      if (!handler) return Response.json({ error: { message: "no such procedure", status: 404 } }, { status: 404 });
      const answer = handler(body as Record<string, unknown>, headers);
      return answer instanceof Response ? answer : Response.json(answer);
    }
    const listing = path.match(/^\/storage\/v1\/list\/(.+)$/);
    if (listing) return Response.json((this.objects[decodeURIComponent(listing[1]!)] ?? []).map((name) => ({ name })));
    const upload = path.match(/^\/storage\/v1\/object\/(.+)\/([^/]+)$/);
    if (upload && init.method === "PUT") {
      const folder = (this.objects[decodeURIComponent(upload[1]!)] ??= []);
      if (!folder.includes(upload[2]!)) folder.push(upload[2]!);
      return Response.json({ Key: path });
    }
    return Response.json({ error: { message: `unhandled ${path}` } }, { status: 404 });
  }

  private query(q: WireQuery): { data: unknown; count?: number } {
    const rows = (this.tables[q.table] ??= []);
    if (q.op === "update") {
      const hit = rows.filter((r) => matches(r, q.where));
      hit.forEach((r) => Object.assign(r, q.values));
      return { data: q.single ? (hit[0] ?? null) : hit };
    }
    if (q.op === "insert") {
      const added = ([] as Row[]).concat(q.values as Row);
      rows.push(...added.map((r) => ({ ...r })));
      return { data: q.single ? added[0] : added };
    }
    const found = ordered(rows.filter((r) => matches(r, q.where)), q.order);
    if (q.op === "count") return { data: null, count: found.length };
    const start = q.offset ?? 0;
    const page = found.slice(start, q.limit === undefined ? undefined : start + q.limit);
    const withEmbeds = page.map((r) => this.embed(q.table, r, q.embed ?? []));
    return { data: q.single ? (withEmbeds[0] ?? null) : withEmbeds };
  }

  private embed(table: string, row: Row, embeds: NonNullable<WireQuery["embed"]>): Row {
    const out = { ...row };
    for (const e of embeds) {
      const children = (this.tables[e.table] ?? []).filter((c) => c[`${table.replace(/s$/, "")}_id`] === row.id);
      if (children.length || !(`${e.table.replace(/s$/, "")}_id` in row)) out[e.table] = children;
      else out[e.table] = (this.tables[e.table] ?? []).find((c) => c.id === row[`${e.table.replace(/s$/, "")}_id`]) ?? null;
    }
    return out;
  }
}
