-- A station's screen bumps only its own part of a round: the bar marking its drinks done leaves the
-- kitchen's dishes of the same round waiting. `p_station_id` '' is the part of no station.
CREATE FUNCTION public.bump_kitchen_station(p_order_id uuid, p_round integer, p_station_id text)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  ord public.orders%ROWTYPE;
  station text := coalesce(p_station_id, '');
BEGIN
  SELECT * INTO ord FROM public.orders
   WHERE id = p_order_id AND merchant_id = auth.merchant_id() FOR UPDATE;
  IF NOT FOUND THEN
    RETURN private.failure('Order not found');
  END IF;
  IF ord.status NOT IN ('CONFIRMED', 'COMPLETED') THEN
    RETURN private.failure(format('A %s order has nothing in the kitchen', lower(ord.status)));
  END IF;
  IF NOT EXISTS (SELECT 1 FROM public.order_items
                  WHERE order_id = ord.id AND submission_round = p_round AND coalesce(station_id, '') = station) THEN
    RETURN private.failure(format('Round %s has nothing for this station', p_round));
  END IF;
  UPDATE public.order_items SET preparation_status = 'READY'
   WHERE order_id = ord.id AND submission_round = p_round AND coalesce(station_id, '') = station
     AND preparation_status IN ('PENDING', 'PREPARING');
  UPDATE public.orders SET updated_at = now() WHERE id = ord.id;
  RETURN jsonb_build_object('success', true, 'order', private.order_json(ord.id));
END $$;

REVOKE ALL ON FUNCTION public.bump_kitchen_station(uuid, integer, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.bump_kitchen_station(uuid, integer, text) TO vorel_authenticated;
