-- A line's station is what it was routed to when ordered: the console cannot rewrite it.
CREATE TRIGGER order_items_station_guard BEFORE UPDATE ON public.order_items FOR EACH ROW
  EXECUTE FUNCTION private.guard_server_fields('station_id', 'station_name');
