-- The Square link's server-owned fields, the seller each authorisation came from, Terminals paired
-- through device codes, revocation on disconnect, and one idempotency key per terminal checkout attempt.

-- A store writes only the device it chose; the seller and the authorisation's expiry are the server's.
REVOKE UPDATE ON public.merchant_pos_integrations FROM vorel_authenticated;
GRANT UPDATE (device_id, updated_at) ON public.merchant_pos_integrations TO vorel_authenticated;

ALTER TABLE private.pos_oauth_states ADD COLUMN seller text;

-- pos_link_store takes the seller the authorisation came from.
DROP FUNCTION IF EXISTS private.pos_link_store(bytea, text, bytea, bytea, timestamptz);

-- One idempotency key per checkout attempt: a retry of an attempt whose request went unanswered, or
-- whose checkout is still pending for the same amount, sends the same key; anything else is a new attempt.
CREATE TABLE private.pos_checkout_attempts (
  idempotency_key text PRIMARY KEY,
  merchant_id uuid NOT NULL REFERENCES public.merchants(id) ON DELETE CASCADE,
  order_id uuid NOT NULL REFERENCES public.orders(id) ON DELETE CASCADE,
  amount_cents bigint NOT NULL,
  checkout_id text,
  closed boolean NOT NULL DEFAULT false,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX pos_checkout_attempts_order ON private.pos_checkout_attempts (order_id, created_at DESC);
