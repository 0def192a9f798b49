-- Food the kitchen bumped waits at the pass as READY; staff taking it to the table mark it SERVED, which
-- clears "ready to serve" on every console. Touching the order moves the sync cursor, as a bump does.
-- Marking an order with nothing waiting succeeds and changes nothing, so a repeated tap is harmless.
CREATE FUNCTION public.serve_ready_lines(p_order_id uuid)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  ord public.orders%ROWTYPE;
  served integer;
BEGIN
  SELECT * INTO ord FROM public.orders
   WHERE id = p_order_id AND merchant_id = auth.merchant_id() FOR UPDATE;
  IF NOT FOUND THEN
    RETURN private.failure('Order not found');
  END IF;
  UPDATE public.order_items SET preparation_status = 'SERVED'
   WHERE order_id = ord.id AND preparation_status = 'READY';
  GET DIAGNOSTICS served = ROW_COUNT;
  IF served > 0 THEN
    UPDATE public.orders SET updated_at = now() WHERE id = ord.id;
  END IF;
  RETURN jsonb_build_object('success', true, 'served', served, 'order', private.order_json(ord.id));
END $$;

REVOKE ALL ON FUNCTION public.serve_ready_lines(uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.serve_ready_lines(uuid) TO vorel_authenticated;
