-- A console that prints a kitchen run it owes from before a restart first claims its rounds here, so
-- two consoles of one store never both print them. The claim is kept per order and round, so the
-- console that won can claim again after its own crash and still print.

CREATE TABLE private.printed_round_claims (
  order_id uuid NOT NULL REFERENCES public.orders(id) ON DELETE CASCADE,
  round integer NOT NULL CHECK (round >= 1),
  claim_id uuid NOT NULL,
  claimed_at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (order_id, round)
);
