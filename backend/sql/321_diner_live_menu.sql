-- The diners' menu follows the store's: when items or options change (sold out, back, repriced,
-- added or removed), every diner's page at the store's tables is told to read its menu again. The
-- change itself is not sent: the page reads the menu as the diner may see it.

CREATE FUNCTION private.gateway_menu_changed() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  IF TG_TABLE_NAME = 'items' THEN
    PERFORM private.gateway_notify('MENU_CHANGED', m, m)
      FROM (SELECT merchant_id AS m FROM changed_rows GROUP BY merchant_id) s;
  ELSE
    PERFORM private.gateway_notify('MENU_CHANGED', g.merchant_id, g.merchant_id)
      FROM public.modifier_groups g WHERE g.id IN (SELECT group_id FROM changed_rows)
     GROUP BY g.merchant_id;
  END IF;
  RETURN NULL;
END $$;

CREATE TRIGGER gateway_items_inserted AFTER INSERT ON public.items
  REFERENCING NEW TABLE AS changed_rows FOR EACH STATEMENT EXECUTE FUNCTION private.gateway_menu_changed();
CREATE TRIGGER gateway_items_updated AFTER UPDATE ON public.items
  REFERENCING NEW TABLE AS changed_rows FOR EACH STATEMENT EXECUTE FUNCTION private.gateway_menu_changed();
CREATE TRIGGER gateway_modifier_options_updated AFTER UPDATE ON public.modifier_options
  REFERENCING NEW TABLE AS changed_rows FOR EACH STATEMENT EXECUTE FUNCTION private.gateway_menu_changed();
REVOKE ALL ON FUNCTION private.gateway_menu_changed() FROM PUBLIC;

-- As before, plus one row per active table of a store whose menu changed: no console message, and a
-- diner message for every page at that table whatever its session.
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
                       WHEN e.k = 'TABLE_STATUS_CHANGED' THEN 'table'
                       WHEN e.k = 'MENU_CHANGED' THEN 'menu' END AS kind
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
        FROM (SELECT %4$s FROM public.tables t WHERE t.id IN (SELECT id FROM kinds WHERE kind = 'table')) r),
    rows AS (
      SELECT k.n, k.m, CASE WHEN k.kind = 'request'
                THEN json_build_object('type', 'SERVICE_REQUEST', 'event_type', substr(k.k, 17), 'record', r.record)
                ELSE json_build_object('type', k.k, 'record', r.record) END::text AS message,
             d.table_id, d.session_id, d.table_change, d.message AS diner_message
        FROM kinds k
        JOIN records r ON r.kind = k.kind AND r.id = k.id AND r.merchant_id = k.m
        CROSS JOIN LATERAL gateway.diner_message(k.k, k.m, k.id) d
      UNION ALL
      SELECT k.n, k.m, '', t.id, NULL::uuid, false, '{"type":"DINER_MENU"}'
        FROM kinds k
        JOIN public.tables t ON t.merchant_id = k.m AND t.is_active AND t.deleted_at IS NULL
       WHERE k.kind = 'menu')
    SELECT rows.m, rows.message, rows.table_id, rows.session_id, rows.table_change, rows.diner_message
      FROM rows ORDER BY rows.n
  $query$,
    gateway.wire_columns('public.orders', 'o'), gateway.wire_columns('public.order_items', 'i'),
    gateway.wire_columns('public.service_requests', 's'), gateway.wire_columns('public.tables', 't'))
  USING p_events;
END $$;
