// Which drawing of the console's orders list showed each diner's round. A first round draws a new row;
// a later one changes the row's total, and staff's confirmation does not. So a round is shown by the
// first draw of its order's row, at or after the round was sent, whose total differs from what the row
// showed before.

// Draws of an order with no round waiting are forgotten this long after its last draw, and a round not
// drawn this long after it was sent is given up on: the list shows only its newest orders, so with more
// open orders than its first page holds, an older order's round is never drawn.
const KEEP_MS = 5 * 60_000;

export class RoundDraws {
  #draws = new Map(); // order id → [{ total, at }] in the order drawn
  #waiting = []; // { orderId, at } of rounds not yet seen drawn
  #givenUp = 0;

  sent(orderId, at) {
    this.#waiting.push({ orderId, at });
  }

  get waiting() {
    return this.#waiting.length;
  }

  /** Rounds not drawn within KEEP_MS of being sent. */
  get givenUp() {
    return this.#givenUp;
  }

  /** Takes the page's draws ([order id, total text, wall-clock ms]); answers the delays of the rounds they show. */
  seen(draws) {
    for (const [id, total, at] of draws) {
      if (!this.#draws.has(id)) this.#draws.set(id, []);
      this.#draws.get(id).push({ total, at });
    }
    const delays = [];
    this.#waiting = this.#waiting.filter((round) => {
      const list = this.#draws.get(round.orderId) ?? [];
      const before = list.filter((d) => d.at < round.at).at(-1)?.total;
      const shown = list.find((d) => d.at >= round.at && d.total !== before);
      if (shown) delays.push(shown.at - round.at);
      return !shown;
    });
    this.#forgetOld(Date.now() - KEEP_MS);
    return delays;
  }

  #forgetOld(cutoff) {
    const waiting = this.#waiting.length;
    this.#waiting = this.#waiting.filter((round) => round.at >= cutoff);
    this.#givenUp += waiting - this.#waiting.length;
    const waited = new Set(this.#waiting.map((r) => r.orderId));
    for (const [id, list] of this.#draws) if (!waited.has(id) && list.at(-1).at < cutoff) this.#draws.delete(id);
  }
}
