import { describe, expect, it } from "vitest";
import { AlertScheduler, type StandingKind } from "./standingAlerts";

/** A scheduler on a hand-driven clock, recording the sounds and attention requests it makes. */
function rig(repeatMs: number | null = 10_000) {
  let now = 0;
  let timers: { at: number; run: () => void; id: number }[] = [];
  let nextId = 1;
  const log: string[] = [];
  const settings = { repeatMs };
  const scheduler = new AlertScheduler({
    sound: (kind: StandingKind) => log.push(`sound ${kind} at ${now / 1000}s`),
    attention: (urgent) => log.push(urgent ? "urgent" : "calm"),
    repeatMs: () => settings.repeatMs,
    setTimer: (run, ms) => (timers.push({ at: now + ms, run, id: nextId }), nextId++),
    clearTimer: (id) => void (timers = timers.filter((t) => t.id !== id)),
    now: () => now,
  });
  const advance = (ms: number) => {
    const until = now + ms;
    for (;;) {
      const due = timers.filter((t) => t.at <= until).sort((a, b) => a.at - b.at)[0];
      if (!due) break;
      timers = timers.filter((t) => t !== due);
      now = due.at;
      due.run();
    }
    now = until;
  };
  return { scheduler, log, advance, settings };
}

describe("standing alerts", () => {
  it.each([
    ["opened", (s: AlertScheduler) => s.acknowledge("o1")],
    ["confirmed (a newer copy with another status)", (s: AlertScheduler) => s.observe("o1", "CONFIRMED")],
    ["completed", (s: AlertScheduler) => s.observe("o1", "COMPLETED")],
    ["signed out", (s: AlertScheduler) => s.clear()],
  ])("repeats every interval until the order is %s, then stops and calms the window", (_case, act) => {
    const { scheduler, log, advance } = rig();
    scheduler.raise("order", "o1", "PENDING");
    advance(25_000);
    scheduler.observe("o1", "PENDING");
    advance(5_000);
    act(scheduler);
    advance(60_000);
    expect(log).toEqual(["urgent", "sound order at 10s", "sound order at 20s", "sound order at 30s", "calm"]);
    expect(scheduler.list()).toEqual([]);
  });

  it("keeps ringing for what still stands, sounding the newest kind, and ignores a repeated raise", () => {
    const { scheduler, log, advance } = rig();
    scheduler.raise("order", "o1", "PENDING");
    scheduler.raise("serviceRequest", "r1", "PENDING");
    scheduler.raise("order", "o1", "PENDING");
    advance(10_000);
    scheduler.acknowledge("r1");
    advance(10_000);
    expect(log).toEqual(["urgent", "urgent", "sound serviceRequest at 10s", "urgent", "sound order at 20s"]);
    expect(scheduler.list().map((a) => a.id)).toEqual(["o1"]);
  });

  it("with repeating off shows the alert without sounding again, and a new setting applies at once", () => {
    const { scheduler, log, advance, settings } = rig(null);
    scheduler.raise("order", "o1", "PENDING");
    advance(60_000);
    expect(log).toEqual(["urgent"]);
    settings.repeatMs = 30_000;
    scheduler.restart();
    advance(30_000);
    expect(log).toEqual(["urgent", "sound order at 90s"]);
  });
});
