-- The terminal and the counter never both take the money. While a terminal checkout waits for the
-- card, the order says how much it asks (orders.terminal_due) and every other payment is refused
-- until staff cancel it through the backend. A card payment that completes after the order was
-- settled some other way is recorded as an over-payment, with the amount to refund, never dropped.
-- The terminal is asked for the amount due the console shows: discount and tip included.

ALTER TABLE public.orders
  ADD COLUMN terminal_due numeric(12,2) CHECK (terminal_due IS NULL OR terminal_due >= 0);

ALTER TABLE private.pos_terminal_checkouts
  ADD COLUMN discount numeric(12,2) NOT NULL DEFAULT 0,
  ADD COLUMN tip numeric(12,2) NOT NULL DEFAULT 0;

CREATE TABLE public.overpayments (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  merchant_id uuid NOT NULL REFERENCES public.merchants(id) ON DELETE CASCADE,
  order_id uuid NOT NULL REFERENCES public.orders(id) ON DELETE CASCADE,
  checkout_id text NOT NULL UNIQUE,
  amount numeric(12,2) NOT NULL CHECK (amount >= 0),
  reason text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX overpayments_order_idx ON public.overpayments (order_id);
ALTER TABLE public.overpayments ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.overpayments FORCE ROW LEVEL SECURITY;
GRANT SELECT ON public.overpayments TO vorel_authenticated;
