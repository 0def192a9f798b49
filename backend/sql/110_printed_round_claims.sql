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

-- Raises last_printed_round to p_round only while it is still below; answers whether p_claim_id may
-- print those rounds: it raised it now, or raised it earlier under the same claim.
CREATE OR REPLACE FUNCTION public.claim_printed_round(p_order_id uuid, p_round integer, p_claim_id uuid)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  printed integer;
  won boolean;
BEGIN
  IF p_round IS NULL OR p_round < 1 OR p_claim_id IS NULL THEN
    RETURN private.failure('Invalid round');
  END IF;
  SELECT last_printed_round INTO printed FROM public.orders
   WHERE id = p_order_id AND merchant_id = auth.merchant_id() FOR UPDATE;
  IF NOT FOUND THEN
    RETURN private.failure('Order not found');
  END IF;
  IF printed < p_round THEN
    UPDATE public.orders SET last_printed_round = p_round WHERE id = p_order_id;
    INSERT INTO private.printed_round_claims (order_id, round, claim_id) VALUES (p_order_id, p_round, p_claim_id)
      ON CONFLICT (order_id, round) DO UPDATE SET claim_id = EXCLUDED.claim_id, claimed_at = now();
    printed := p_round;
    won := true;
  ELSE
    won := EXISTS (SELECT 1 FROM private.printed_round_claims
                    WHERE order_id = p_order_id AND round = p_round AND claim_id = p_claim_id);
  END IF;
  RETURN jsonb_build_object('success', true, 'won', won, 'order_id', p_order_id, 'last_printed_round', printed);
END $$;

REVOKE ALL ON FUNCTION public.claim_printed_round(uuid, integer, uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.claim_printed_round(uuid, integer, uuid) TO vorel_authenticated;
