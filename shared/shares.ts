/**
 * How one payment's share of an order takes its part of the order's figures (tax lines, discount).
 * The figure is dealt out over the order's base cumulatively: the payments that together cover x of
 * the base carry floor(whole × x / base) of it. A share therefore carries the growth of that curve
 * over its own stretch, so the shares of an order always add up to exactly what one payment of the
 * whole would be, whatever the order of the shares, and the share that ends the order takes what the
 * others left. The backend applies the same rule to every payment. All figures in cents.
 */
function carried(whole: number, base: number, covered: number): number {
  if (covered >= base) return whole;
  if (covered <= 0) return 0;
  // Exact integer arithmetic: a float quotient may land on the wrong side of a whole cent.
  return Number((BigInt(whole) * BigInt(covered)) / BigInt(base));
}

/** The part of `whole` a share of `share` carries, after earlier shares that covered `paid` of `base`. */
export function allocate(whole: number, base: number, paid: number, share: number): number {
  if (base <= 0) return 0;
  return carried(whole, base, paid + share) - carried(whole, base, paid);
}
