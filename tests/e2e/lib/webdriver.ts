// A small W3C WebDriver client over fetch, enough to drive the desktop shell through WebKitWebDriver.
const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";

export interface ElementRef {
  [ELEMENT_KEY]: string;
}

export class WebDriverError extends Error {
  constructor(
    readonly code: string,
    message: string,
  ) {
    super(`${code}: ${message}`);
  }
}

// Longer than any page load a test waits for: a command still unanswered by then fails under its own
// name instead of leaving the test to run into its time-out with nothing said.
const COMMAND_LIMIT_MS = 45_000;
const TRAIL_LENGTH = 40;
const trail: { command: string; started: number; ms?: number; outcome?: string }[] = [];

/** The latest commands sent, with how long each took or that it is still waiting, for a failure's evidence. */
export function commandTrail(): string {
  return trail
    .map((c) => `${new Date(c.started).toISOString()} ${c.command} ${c.ms === undefined ? "(no answer yet)" : `${c.ms} ms ${c.outcome}`}`)
    .join("\n");
}

async function call<T>(method: string, url: string, body?: unknown): Promise<T> {
  const entry: (typeof trail)[number] = { command: `${method} ${new URL(url).pathname.replace(/^\/session\/[^/]+/, "")}`, started: Date.now() };
  trail.push(entry);
  if (trail.length > TRAIL_LENGTH) trail.shift();
  const settle = (outcome: string) => Object.assign(entry, { ms: Date.now() - entry.started, outcome });
  const response = await fetch(url, {
    method,
    headers: body === undefined ? undefined : { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(COMMAND_LIMIT_MS),
  }).catch((error: unknown) => {
    settle(String(error));
    throw new Error(`WebDriver ${entry.command} did not answer: ${String(error)}`);
  });
  const payload = (await response.json()) as { value: T & { error?: string; message?: string } };
  settle(String(response.status));
  if (!response.ok) throw new WebDriverError(payload.value?.error ?? String(response.status), payload.value?.message ?? "");
  return payload.value;
}

// WebKit takes a picture at the view's next repaint, and a still page never repaints: the capture then
// times out and the driver drops the session. A speck that flickers for a moment gives it that repaint.
const REPAINT_SCRIPT = `
  const speck = document.createElement("div");
  speck.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;opacity:0.01";
  document.body.appendChild(speck);
  const end = Date.now() + 2000;
  const tick = () => {
    speck.style.opacity = speck.style.opacity === "0.01" ? "0.02" : "0.01";
    if (Date.now() < end) requestAnimationFrame(tick);
    else speck.remove();
  };
  tick();`;

export class Session {
  constructor(
    readonly base: string,
    readonly id: string,
  ) {}

  static async create(driverUrl: string, capabilities: Record<string, unknown>): Promise<Session> {
    const value = await call<{ sessionId: string }>("POST", `${driverUrl}/session`, {
      capabilities: { alwaysMatch: capabilities },
    });
    return new Session(driverUrl, value.sessionId);
  }

  private url(path: string): string {
    return `${this.base}/session/${this.id}${path}`;
  }

  /** Runs a function body in the current window; `arguments` carries the given values. */
  execute<T>(script: string, ...args: unknown[]): Promise<T> {
    return call<T>("POST", this.url("/execute/sync"), { script, args });
  }

  /** Like execute, with an async function body whose returned promise is awaited. */
  executeAsync<T>(body: string, ...args: unknown[]): Promise<T> {
    const script = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1))
        .then((value) => done({ value }), (error) => done({ error: String(error) }));`;
    return call<{ value?: T; error?: string }>("POST", this.url("/execute/async"), { script, args }).then(
      (result) => {
        if (result.error !== undefined) throw new Error(result.error);
        return result.value as T;
      },
    );
  }

  currentWindow(): Promise<string> {
    return call<string>("GET", this.url("/window"));
  }

  windowHandles(): Promise<string[]> {
    return call<string[]>("GET", this.url("/window/handles"));
  }

  switchToWindow(handle: string): Promise<null> {
    return call<null>("POST", this.url("/window"), { handle });
  }

  navigate(url: string): Promise<null> {
    return call<null>("POST", this.url("/url"), { url });
  }

  currentUrl(): Promise<string> {
    return call<string>("GET", this.url("/url"));
  }

  refresh(): Promise<null> {
    return call<null>("POST", this.url("/refresh"), {});
  }

  findElement(css: string): Promise<ElementRef> {
    return call<ElementRef>("POST", this.url("/element"), { using: "css selector", value: css });
  }

  click(element: ElementRef): Promise<null> {
    return call<null>("POST", this.url(`/element/${element[ELEMENT_KEY]}/click`), {});
  }

  /** Clicks the element's centre with the given modifier keys held (WebDriver key codes). */
  async clickWithKeys(element: ElementRef, keys: string[]): Promise<void> {
    const origin = element;
    await call("POST", this.url("/actions"), {
      actions: [
        { type: "key", id: "keyboard", actions: keys.map((value) => ({ type: "keyDown", value })) },
        {
          type: "pointer",
          id: "mouse",
          parameters: { pointerType: "mouse" },
          actions: [
            ...keys.map(() => ({ type: "pause", duration: 0 })),
            { type: "pointerMove", origin, x: 0, y: 0 },
            { type: "pointerDown", button: 0 },
            { type: "pointerUp", button: 0 },
          ],
        },
      ],
    });
    await call("DELETE", this.url("/actions"));
  }

  /** Types into the element as real key presses (WebDriver key codes allowed). */
  sendKeys(element: ElementRef, text: string): Promise<null> {
    return call<null>("POST", this.url(`/element/${element[ELEMENT_KEY]}/value`), { text });
  }

  /** Resizes the current top-level window (its outer size, in CSS pixels). */
  setWindowSize(width: number, height: number): Promise<unknown> {
    return call("POST", this.url("/window/rect"), { width, height });
  }

  /** The window's picture, as base64 PNG; `repaint` first gives a still page the repaint WebKit waits for. */
  async screenshot({ repaint = true } = {}): Promise<string> {
    if (repaint) await this.execute(REPAINT_SCRIPT);
    return call<string>("GET", this.url("/screenshot"));
  }

  async delete(): Promise<void> {
    await call("DELETE", this.url("")).catch(() => undefined);
  }
}

export const Keys = { alt: "\uE00A", control: "\uE009", shift: "\uE008", backspace: "\uE003", release: "\uE000" } as const;
