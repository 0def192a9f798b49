-- The records of a batch of notifications are read in one query rather than one each. Each record's
-- query is built from the tables' columns, so the database parsed and planned it anew for every event,
-- which in a rush cost it more than the rest of the gateway's work together.
CREATE OR REPLACE FUNCTION gateway.event_messages(p_events jsonb)
RETURNS TABLE (merchant_id uuid, message text, table_id uuid, session_id uuid, table_change boolean,
               diner_message text)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  RETURN QUERY EXECUTE format($query$
    WITH e AS (
      SELECT e.k, e.m, e.id, e.n
        FROM ROWS FROM (jsonb_to_recordset($1) AS (k text, m uuid, id uuid)) WITH ORDINALITY AS e(k, m, id, n)),
    kinds AS (
      SELECT e.*, CASE WHEN e.k IN ('ORDER_NEW', 'ORDER_UPDATED') THEN 'order'
                       WHEN e.k LIKE 'SERVICE_REQUEST_%%' THEN 'request'
                       WHEN e.k = 'TABLE_STATUS_CHANGED' THEN 'table' END AS kind
        FROM e),
    records AS (
      SELECT 'order' AS kind, r.id, r.merchant_id, row_to_json(r) AS record
        FROM (SELECT %1$s, (SELECT coalesce(json_agg(l ORDER BY l.created_at, l.id), '[]')
                              FROM (SELECT %2$s FROM public.order_items i WHERE i.order_id = o.id) l) AS order_items
                FROM public.orders o WHERE o.id IN (SELECT id FROM kinds WHERE kind = 'order')) r
      UNION ALL
      SELECT 'request', r.id, r.merchant_id, row_to_json(r)
        FROM (SELECT %3$s FROM public.service_requests s WHERE s.id IN (SELECT id FROM kinds WHERE kind = 'request')) r
      UNION ALL
      SELECT 'table', r.id, r.merchant_id, row_to_json(r)
        FROM (SELECT %4$s FROM public.tables t WHERE t.id IN (SELECT id FROM kinds WHERE kind = 'table')) r)
    SELECT k.m,
           CASE WHEN k.kind = 'request'
                THEN json_build_object('type', 'SERVICE_REQUEST', 'event_type', substr(k.k, 17), 'record', r.record)
                ELSE json_build_object('type', k.k, 'record', r.record) END::text,
           d.table_id, d.session_id, d.table_change, d.message
      FROM kinds k
      JOIN records r ON r.kind = k.kind AND r.id = k.id AND r.merchant_id = k.m
      CROSS JOIN LATERAL gateway.diner_message(k.k, k.m, k.id) d
     ORDER BY k.n
  $query$,
    gateway.wire_columns('public.orders', 'o'), gateway.wire_columns('public.order_items', 'i'),
    gateway.wire_columns('public.service_requests', 's'), gateway.wire_columns('public.tables', 't'))
  USING p_events;
END $$;

DROP FUNCTION gateway.record_json(text, uuid, uuid);
