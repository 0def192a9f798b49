/**
 * Alerts that keep sounding until staff act on them: a single chime is easily missed in a loud room.
 * An alert stands until its order or request is opened or its status changes (confirmed, completed…),
 * here or on another console; signing out drops them all.
 */
export type StandingKind = "order" | "round" | "serviceRequest";

export interface StandingAlert {
  kind: StandingKind;
  id: string;
  /** The status it arrived with: any other status means staff have dealt with it. */
  status: string;
  raisedAt: number;
  /** The table it came from, when staff should hear it (a new round names its table). */
  table?: string | null;
}

/** How often a standing alert sounds again, per store on this console. */
export const REPEAT_CHOICES = ["off", "10", "30"] as const;
export type RepeatChoice = (typeof REPEAT_CHOICES)[number];
export const DEFAULT_REPEAT: RepeatChoice = "10";

export interface StandingAlertDeps {
  /** Sounds the alert of that kind once more. */
  sound(kind: StandingKind): void;
  /** Asks the desktop to draw attention to the window while anything stands. */
  attention(urgent: boolean): void;
  /** Milliseconds between repeats, or null when repeating is off. */
  repeatMs(): number | null;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
  now(): number;
}

export class AlertScheduler {
  private readonly standing = new Map<string, StandingAlert>();
  private readonly listeners = new Set<() => void>();
  private timer: unknown = null;

  constructor(private readonly deps: StandingAlertDeps) {}

  list(): StandingAlert[] {
    return [...this.standing.values()].sort((a, b) => a.raisedAt - b.raisedAt);
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** A record already standing stays as it is, unless this is news of another kind or status (a new round). */
  raise(kind: StandingKind, id: string, status: string, table?: string | null): void {
    const standing = this.standing.get(id);
    if (standing && standing.kind === kind && standing.status === status) return;
    this.standing.set(id, { kind, id, status, raisedAt: this.deps.now(), table });
    this.changed();
  }

  acknowledge(id: string): void {
    if (this.standing.delete(id)) this.changed();
  }

  /** A newer copy of the record: a status other than the one it arrived with acknowledges it. */
  observe(id: string, status: string | null | undefined): void {
    const alert = this.standing.get(id);
    if (alert && status && status !== alert.status) this.acknowledge(id);
  }

  clear(): void {
    if (this.standing.size === 0) return;
    this.standing.clear();
    this.changed();
  }

  /** Picks up a changed repeat setting. */
  restart(): void {
    this.stopTimer();
    this.arm();
  }

  private changed(): void {
    this.deps.attention(this.standing.size > 0);
    if (this.standing.size === 0) this.stopTimer();
    else this.arm();
    for (const listener of this.listeners) listener();
  }

  private arm(): void {
    const ms = this.deps.repeatMs();
    if (this.timer !== null || ms === null || this.standing.size === 0) return;
    this.timer = this.deps.setTimer(() => this.repeat(), ms);
  }

  private repeat(): void {
    this.timer = null;
    const latest = this.list().at(-1);
    if (!latest) return;
    this.deps.sound(latest.kind);
    this.arm();
  }

  private stopTimer(): void {
    if (this.timer !== null) this.deps.clearTimer(this.timer);
    this.timer = null;
  }
}
