-- The kitchen screen's "bump": a round's lines still being made become READY. The lines' change
-- announces the order to every console of the store, and touching the order moves the sync cursor so
-- a console that was offline picks the round up on its next pull. Bumping a done round again succeeds.
CREATE FUNCTION public.bump_kitchen_round(p_order_id uuid, p_round integer)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  ord public.orders%ROWTYPE;
BEGIN
  SELECT * INTO ord FROM public.orders
   WHERE id = p_order_id AND merchant_id = auth.merchant_id() FOR UPDATE;
  IF NOT FOUND THEN
    RETURN private.failure('Order not found');
  END IF;
  IF ord.status NOT IN ('CONFIRMED', 'COMPLETED') THEN
    RETURN private.failure(format('A %s order has nothing in the kitchen', lower(ord.status)));
  END IF;
  IF NOT EXISTS (SELECT 1 FROM public.order_items WHERE order_id = ord.id AND submission_round = p_round) THEN
    RETURN private.failure(format('Round %s is not part of this order', p_round));
  END IF;
  UPDATE public.order_items SET preparation_status = 'READY'
   WHERE order_id = ord.id AND submission_round = p_round AND preparation_status IN ('PENDING', 'PREPARING');
  UPDATE public.orders SET updated_at = now() WHERE id = ord.id;
  RETURN jsonb_build_object('success', true, 'order', private.order_json(ord.id));
END $$;

REVOKE ALL ON FUNCTION public.bump_kitchen_round(uuid, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.bump_kitchen_round(uuid, integer) TO vorel_authenticated;
