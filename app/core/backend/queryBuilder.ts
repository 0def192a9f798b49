import { parseSelect, type EmbedSpec } from "./selectParser";
import type { BackendResult, RequestOptions } from "./types";

type FilterOp = "eq" | "neq" | "gt" | "gte" | "lt" | "lte" | "in" | "is";
type Operation = "select" | "count" | "insert" | "update" | "upsert" | "delete";

interface Filter {
  col: string;
  op: FilterOp;
  value: unknown;
}

/** The JSON query the data endpoint takes. */
export interface WireQuery {
  op: Operation;
  table: string;
  columns?: string[];
  embed?: EmbedSpec[];
  where?: Filter[];
  order?: { col: string; dir: "asc" | "desc" }[];
  limit?: number;
  offset?: number;
  single?: "one" | "maybe";
  values?: unknown;
  on_conflict?: string[];
  returning?: boolean;
}

export type QueryRunner = (query: WireQuery, options: RequestOptions) => Promise<BackendResult<unknown>>;

export interface SelectOptions {
  count?: "exact";
  head?: boolean;
}

/** Fluent, awaitable query; nothing is sent until it is awaited. */
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export class QueryBuilder<T = any> implements PromiseLike<BackendResult<T>> {
  private query: WireQuery;
  private options: RequestOptions = {};
  private buildError: Error | null = null;

  constructor(private readonly run: QueryRunner, table: string) {
    this.query = { op: "select", table, columns: ["*"] };
  }

  select(columns = "*", options: SelectOptions = {}): this {
    try {
      const spec = parseSelect(columns);
      this.query.columns = spec.columns;
      this.query.embed = spec.embed.length ? spec.embed : undefined;
    } catch (err) {
      this.buildError = err as Error;
    }
    if (this.query.op === "select" && options.count === "exact" && options.head) this.query.op = "count";
    else if (this.query.op !== "select") this.query.returning = true;
    return this;
  }

  insert(values: object | object[], options: RequestOptions = {}): this {
    return this.write("insert", values, options);
  }

  update(values: object, options: RequestOptions = {}): this {
    return this.write("update", values, options);
  }

  upsert(values: object | object[], options: RequestOptions & { onConflict?: string } = {}): this {
    if (options.onConflict) this.query.on_conflict = options.onConflict.split(",").map((c) => c.trim());
    return this.write("upsert", values, options);
  }

  delete(options: RequestOptions = {}): this {
    this.query.op = "delete";
    this.query.columns = undefined;
    this.options = { ...this.options, ...options };
    return this;
  }

  eq(col: string, value: unknown): this { return this.filter(col, "eq", value); }
  neq(col: string, value: unknown): this { return this.filter(col, "neq", value); }
  gt(col: string, value: unknown): this { return this.filter(col, "gt", value); }
  gte(col: string, value: unknown): this { return this.filter(col, "gte", value); }
  lt(col: string, value: unknown): this { return this.filter(col, "lt", value); }
  lte(col: string, value: unknown): this { return this.filter(col, "lte", value); }
  in(col: string, values: readonly unknown[]): this { return this.filter(col, "in", [...values]); }
  is(col: string, value: null | boolean): this { return this.filter(col, "is", value); }

  order(col: string, options: { ascending?: boolean } = {}): this {
    const dir = options.ascending === false ? "desc" : "asc";
    this.query.order = [...(this.query.order ?? []), { col, dir }];
    return this;
  }

  limit(count: number): this {
    this.query.limit = count;
    return this;
  }

  /** Inclusive row range, as in `range(0, 29)` for the first 30 rows. */
  range(from: number, to: number): this {
    this.query.offset = from;
    this.query.limit = Math.max(0, to - from + 1);
    return this;
  }

  single(): this {
    this.query.single = "one";
    return this;
  }

  maybeSingle(): this {
    this.query.single = "maybe";
    return this;
  }

  /** The wire form, for callers and tests that need to see what will be sent. */
  toJSON(): WireQuery {
    return JSON.parse(JSON.stringify(this.query)) as WireQuery;
  }

  then<R1 = BackendResult<T>, R2 = never>(
    onFulfilled?: ((value: BackendResult<T>) => R1 | PromiseLike<R1>) | null,
    onRejected?: ((reason: unknown) => R2 | PromiseLike<R2>) | null,
  ): PromiseLike<R1 | R2> {
    return this.execute().then(onFulfilled, onRejected);
  }

  private async execute(): Promise<BackendResult<T>> {
    if (this.buildError) return { data: null, error: { message: this.buildError.message, code: "BAD_QUERY" } };
    return (await this.run(this.toJSON(), this.options)) as BackendResult<T>;
  }

  private write(op: Operation, values: unknown, options: RequestOptions): this {
    this.query.op = op;
    this.query.values = values;
    this.query.columns = undefined;
    this.options = { ...this.options, ...options };
    return this;
  }

  private filter(col: string, op: FilterOp, value: unknown): this {
    this.query.where = [...(this.query.where ?? []), { col, op, value }];
    return this;
  }
}
