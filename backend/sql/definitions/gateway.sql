-- Live change events for the gateway (/ws).
--
-- Triggers NOTIFY one channel with a small payload: {"k": kind, "m": merchant, "id": record,
-- "x": transaction}. The gateway loads the row itself after commit, so no row is lost to the
-- payload size limit. Statement-level triggers send one notification per record per statement,
-- and PostgreSQL folds identical payloads within a transaction: an order whose lines change three
-- times in one transaction is announced once, after commit. The transaction id lets the gateway
-- drop an update that follows the creation of the same record in that transaction.
-- Trigger functions run with definer rights: writers have no access to schema private.
-- The gateway also tells each diner's socket which table and session a change concerns, with the
-- message shaped as the diner may see it.
--
-- Applied again, as a whole, whenever its text changes (after the numbered migrations, in file name
-- order): every statement must be repeatable, and a trigger or policy may name only what exists by then.

CREATE OR REPLACE FUNCTION private.gateway_notify(p_kind text, p_merchant uuid, p_id uuid) RETURNS void
LANGUAGE sql VOLATILE AS $$
  SELECT pg_notify('vorel_events',
                   json_build_object('k', p_kind, 'm', p_merchant, 'id', p_id,
                                     'x', pg_current_xact_id()::text)::text)
$$;
REVOKE ALL ON FUNCTION private.gateway_notify(text, uuid, uuid) FROM PUBLIC;

CREATE OR REPLACE FUNCTION private.gateway_orders_changed() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  PERFORM private.gateway_notify(CASE TG_OP WHEN 'INSERT' THEN 'ORDER_NEW' ELSE 'ORDER_UPDATED' END,
                                 n.merchant_id, n.id)
    FROM changed_rows n;
  RETURN NULL;
END $$;
REVOKE ALL ON FUNCTION private.gateway_orders_changed() FROM PUBLIC;

-- A trigger with a transition table serves one event, hence one trigger per event.
CREATE OR REPLACE TRIGGER gateway_orders_inserted AFTER INSERT ON public.orders
  REFERENCING NEW TABLE AS changed_rows FOR EACH STATEMENT EXECUTE FUNCTION private.gateway_orders_changed();

CREATE OR REPLACE TRIGGER gateway_orders_updated AFTER UPDATE ON public.orders
  REFERENCING NEW TABLE AS changed_rows FOR EACH STATEMENT EXECUTE FUNCTION private.gateway_orders_changed();

-- Lines announce their parent order, found whatever the writer's row-security view of it.
CREATE OR REPLACE FUNCTION private.gateway_order_items_changed() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  IF TG_OP = 'INSERT' THEN
    PERFORM private.gateway_notify('ORDER_UPDATED', o.merchant_id, o.id)
      FROM public.orders o WHERE o.id IN (SELECT order_id FROM new_rows);
  ELSIF TG_OP = 'DELETE' THEN
    PERFORM private.gateway_notify('ORDER_UPDATED', o.merchant_id, o.id)
      FROM public.orders o WHERE o.id IN (SELECT order_id FROM old_rows);
  ELSE
    PERFORM private.gateway_notify('ORDER_UPDATED', o.merchant_id, o.id)
      FROM public.orders o
     WHERE o.id IN (SELECT order_id FROM new_rows UNION SELECT order_id FROM old_rows);
  END IF;
  RETURN NULL;
END $$;
REVOKE ALL ON FUNCTION private.gateway_order_items_changed() FROM PUBLIC;

CREATE OR REPLACE TRIGGER gateway_order_items_inserted AFTER INSERT ON public.order_items
  REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION private.gateway_order_items_changed();

CREATE OR REPLACE TRIGGER gateway_order_items_updated AFTER UPDATE ON public.order_items
  REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows
  FOR EACH STATEMENT EXECUTE FUNCTION private.gateway_order_items_changed();

CREATE OR REPLACE TRIGGER gateway_order_items_deleted AFTER DELETE ON public.order_items
  REFERENCING OLD TABLE AS old_rows FOR EACH STATEMENT EXECUTE FUNCTION private.gateway_order_items_changed();

CREATE OR REPLACE FUNCTION private.gateway_service_requests_changed() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  PERFORM private.gateway_notify('SERVICE_REQUEST_' || TG_OP, n.merchant_id, n.id) FROM changed_rows n;
  RETURN NULL;
END $$;
REVOKE ALL ON FUNCTION private.gateway_service_requests_changed() FROM PUBLIC;

CREATE OR REPLACE TRIGGER gateway_service_requests_inserted AFTER INSERT ON public.service_requests
  REFERENCING NEW TABLE AS changed_rows FOR EACH STATEMENT
  EXECUTE FUNCTION private.gateway_service_requests_changed();

CREATE OR REPLACE TRIGGER gateway_service_requests_updated AFTER UPDATE ON public.service_requests
  REFERENCING NEW TABLE AS changed_rows FOR EACH STATEMENT
  EXECUTE FUNCTION private.gateway_service_requests_changed();

CREATE OR REPLACE FUNCTION private.gateway_tables_changed() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  PERFORM private.gateway_notify('TABLE_STATUS_CHANGED', n.merchant_id, n.id) FROM changed_rows n;
  RETURN NULL;
END $$;
REVOKE ALL ON FUNCTION private.gateway_tables_changed() FROM PUBLIC;

CREATE OR REPLACE TRIGGER gateway_tables_inserted AFTER INSERT ON public.tables
  REFERENCING NEW TABLE AS changed_rows FOR EACH STATEMENT EXECUTE FUNCTION private.gateway_tables_changed();

CREATE OR REPLACE TRIGGER gateway_tables_updated AFTER UPDATE ON public.tables
  REFERENCING NEW TABLE AS changed_rows FOR EACH STATEMENT EXECUTE FUNCTION private.gateway_tables_changed();

-- Rows leave in the data protocol's shape: every column, timestamps in the wire form.
CREATE OR REPLACE FUNCTION gateway.wire_columns(p_table regclass, p_alias text) RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT string_agg(CASE WHEN a.atttypid = 'timestamptz'::regtype
                         THEN format('private.api_ts(%1$I.%2$I) AS %2$I', p_alias, a.attname)
                         ELSE format('%I.%I', p_alias, a.attname) END, ', ' ORDER BY a.attnum)
    FROM pg_attribute a
   WHERE a.attrelid = p_table AND a.attnum > 0 AND NOT a.attisdropped
$$;
REVOKE ALL ON FUNCTION gateway.wire_columns(regclass, text) FROM PUBLIC;

-- A cart change reaches the pages of its session only, with the cart as every phone sees it, and no
-- console.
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
                       WHEN e.k = 'MERCHANT_UPDATED' THEN 'merchant'
                       WHEN e.k = 'MENU_CHANGED' THEN 'menu'
                       WHEN e.k = 'CART_CHANGED' THEN 'cart' END AS kind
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
        FROM (SELECT %4$s FROM public.tables t WHERE t.id IN (SELECT id FROM kinds WHERE kind = 'table')) r
      UNION ALL
      SELECT 'merchant', r.id, r.id, row_to_json(r)
        FROM (SELECT %5$s, m.id AS merchant_id FROM public.merchants m WHERE m.id IN (SELECT id FROM kinds WHERE kind = 'merchant')) r),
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
       WHERE k.kind = 'menu'
      UNION ALL
      SELECT k.n, k.m, '', s.table_id, s.id, false,
             json_build_object('type', 'DINER_CART', 'session_id', s.id, 'cart', private.diner_cart(s.id))::text
        FROM kinds k
        JOIN public.table_sessions s ON s.id = k.id AND s.merchant_id = k.m
       WHERE k.kind = 'cart')
    SELECT rows.m, rows.message, rows.table_id, rows.session_id, rows.table_change, rows.diner_message
      FROM rows ORDER BY rows.n
  $query$,
    gateway.wire_columns('public.orders', 'o'), gateway.wire_columns('public.order_items', 'i'),
    gateway.wire_columns('public.service_requests', 's'), gateway.wire_columns('public.tables', 't'),
    -- The owner's account id stays on the server, as in every other answer about the store.
    replace(gateway.wire_columns('public.merchants', 'm'), 'm.owner_id, ', ''))
  USING p_events;
END $$;
REVOKE ALL ON FUNCTION gateway.event_messages(jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION gateway.event_messages(jsonb) TO vorel_app;

-- Where a change reaches diners: the table and session it concerns, and what they may see of it.
-- A table message carries its open session (null when reset or removed), so a socket of an ended
-- session learns that it ended.
CREATE OR REPLACE FUNCTION gateway.diner_message(p_kind text, p_merchant uuid, p_id uuid, OUT table_id uuid,
                                      OUT session_id uuid, OUT table_change boolean, OUT message text)
LANGUAGE plpgsql STABLE AS $$
DECLARE tbl public.tables%ROWTYPE;
BEGIN
  IF p_kind IN ('ORDER_NEW', 'ORDER_UPDATED') THEN
    SELECT o.table_id, o.session_id INTO table_id, session_id
      FROM public.orders o WHERE o.id = p_id AND o.merchant_id = p_merchant;
    IF session_id IS NOT NULL THEN
      message := json_build_object('type', 'DINER_ORDER', 'order', private.diner_order(session_id))::text;
    END IF;
  ELSIF p_kind LIKE 'SERVICE_REQUEST_%' THEN
    SELECT json_build_object('type', 'DINER_REQUEST', 'request',
                             json_build_object('id', r.id, 'request_type_code', r.request_type_code,
                                               'status', r.status))::text, r.table_id, r.session_id
      INTO message, table_id, session_id
      FROM public.service_requests r WHERE r.id = p_id AND r.merchant_id = p_merchant AND r.session_id IS NOT NULL;
  ELSIF p_kind = 'TABLE_STATUS_CHANGED' THEN
    table_change := true;
    SELECT * INTO tbl FROM public.tables t WHERE t.id = p_id AND t.merchant_id = p_merchant;
    IF FOUND THEN
      table_id := tbl.id;
      session_id := CASE WHEN tbl.is_active AND tbl.deleted_at IS NULL THEN private.open_session_of(tbl) END;
      message := json_build_object('type', 'DINER_TABLE', 'session_id', session_id)::text;
    END IF;
  END IF;
  IF message IS NULL THEN
    table_id := NULL;
  END IF;
  table_change := coalesce(table_change, false);
END $$;
REVOKE ALL ON FUNCTION gateway.diner_message(text, uuid, uuid) FROM PUBLIC;

-- The diners' menu follows the store's: when items or options change (sold out, back, repriced,
-- added or removed), every diner's page at the store's tables is told to read its menu again. The
-- change itself is not sent: the page reads the menu as the diner may see it.
CREATE OR REPLACE FUNCTION private.gateway_menu_changed() RETURNS trigger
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
REVOKE ALL ON FUNCTION private.gateway_menu_changed() FROM PUBLIC;

CREATE OR REPLACE TRIGGER gateway_items_inserted AFTER INSERT ON public.items
  REFERENCING NEW TABLE AS changed_rows FOR EACH STATEMENT EXECUTE FUNCTION private.gateway_menu_changed();

CREATE OR REPLACE TRIGGER gateway_items_updated AFTER UPDATE ON public.items
  REFERENCING NEW TABLE AS changed_rows FOR EACH STATEMENT EXECUTE FUNCTION private.gateway_menu_changed();

CREATE OR REPLACE TRIGGER gateway_modifier_options_updated AFTER UPDATE ON public.modifier_options
  REFERENCING NEW TABLE AS changed_rows FOR EACH STATEMENT EXECUTE FUNCTION private.gateway_menu_changed();

-- A store's settings (currency, taxes, time zone, languages) reach its other consoles live: an update
-- of the merchant row is announced like a table change, and the gateway sends the row itself, with
-- `merchant_id` like every other record.
CREATE OR REPLACE FUNCTION private.gateway_merchants_changed() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  PERFORM private.gateway_notify('MERCHANT_UPDATED', n.id, n.id) FROM changed_rows n;
  RETURN NULL;
END $$;
REVOKE ALL ON FUNCTION private.gateway_merchants_changed() FROM PUBLIC;

CREATE OR REPLACE TRIGGER gateway_merchants_updated AFTER UPDATE ON public.merchants
  REFERENCING NEW TABLE AS changed_rows FOR EACH STATEMENT EXECUTE FUNCTION private.gateway_merchants_changed();
