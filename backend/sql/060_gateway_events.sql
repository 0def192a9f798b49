-- Live change events for the gateway (/ws).
--
-- Triggers NOTIFY one channel with a small payload: {"k": kind, "m": merchant, "id": record,
-- "x": transaction}. The gateway loads the row itself after commit, so no row is lost to the
-- payload size limit. Statement-level triggers send one notification per record per statement,
-- and PostgreSQL folds identical payloads within a transaction: an order whose lines change three
-- times in one transaction is announced once, after commit. The transaction id lets the gateway
-- drop an update that follows the creation of the same record in that transaction.
-- Trigger functions run with definer rights: writers have no access to schema private.

CREATE SCHEMA IF NOT EXISTS gateway;
REVOKE ALL ON SCHEMA gateway FROM PUBLIC;
GRANT USAGE ON SCHEMA gateway TO vorel_app;

CREATE FUNCTION private.gateway_notify(p_kind text, p_merchant uuid, p_id uuid) RETURNS void
LANGUAGE sql VOLATILE AS $$
  SELECT pg_notify('vorel_events',
                   json_build_object('k', p_kind, 'm', p_merchant, 'id', p_id,
                                     'x', pg_current_xact_id()::text)::text)
$$;

CREATE FUNCTION private.gateway_orders_changed() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  PERFORM private.gateway_notify(CASE TG_OP WHEN 'INSERT' THEN 'ORDER_NEW' ELSE 'ORDER_UPDATED' END,
                                 n.merchant_id, n.id)
    FROM changed_rows n;
  RETURN NULL;
END $$;

-- Lines announce their parent order, found whatever the writer's row-security view of it.
CREATE FUNCTION private.gateway_order_items_changed() RETURNS trigger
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

CREATE FUNCTION private.gateway_service_requests_changed() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  PERFORM private.gateway_notify('SERVICE_REQUEST_' || TG_OP, n.merchant_id, n.id) FROM changed_rows n;
  RETURN NULL;
END $$;

CREATE FUNCTION private.gateway_tables_changed() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  PERFORM private.gateway_notify('TABLE_STATUS_CHANGED', n.merchant_id, n.id) FROM changed_rows n;
  RETURN NULL;
END $$;

-- A trigger with a transition table serves one event, hence one trigger per event.
CREATE TRIGGER gateway_orders_inserted AFTER INSERT ON public.orders
  REFERENCING NEW TABLE AS changed_rows FOR EACH STATEMENT EXECUTE FUNCTION private.gateway_orders_changed();
CREATE TRIGGER gateway_orders_updated AFTER UPDATE ON public.orders
  REFERENCING NEW TABLE AS changed_rows FOR EACH STATEMENT EXECUTE FUNCTION private.gateway_orders_changed();

CREATE TRIGGER gateway_order_items_inserted AFTER INSERT ON public.order_items
  REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION private.gateway_order_items_changed();
CREATE TRIGGER gateway_order_items_updated AFTER UPDATE ON public.order_items
  REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows
  FOR EACH STATEMENT EXECUTE FUNCTION private.gateway_order_items_changed();
CREATE TRIGGER gateway_order_items_deleted AFTER DELETE ON public.order_items
  REFERENCING OLD TABLE AS old_rows FOR EACH STATEMENT EXECUTE FUNCTION private.gateway_order_items_changed();

CREATE TRIGGER gateway_service_requests_inserted AFTER INSERT ON public.service_requests
  REFERENCING NEW TABLE AS changed_rows FOR EACH STATEMENT
  EXECUTE FUNCTION private.gateway_service_requests_changed();
CREATE TRIGGER gateway_service_requests_updated AFTER UPDATE ON public.service_requests
  REFERENCING NEW TABLE AS changed_rows FOR EACH STATEMENT
  EXECUTE FUNCTION private.gateway_service_requests_changed();

CREATE TRIGGER gateway_tables_inserted AFTER INSERT ON public.tables
  REFERENCING NEW TABLE AS changed_rows FOR EACH STATEMENT EXECUTE FUNCTION private.gateway_tables_changed();
CREATE TRIGGER gateway_tables_updated AFTER UPDATE ON public.tables
  REFERENCING NEW TABLE AS changed_rows FOR EACH STATEMENT EXECUTE FUNCTION private.gateway_tables_changed();

-- Rows leave in the data protocol's shape: every column, timestamps in the wire form.
CREATE FUNCTION gateway.wire_columns(p_table regclass, p_alias text) RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT string_agg(CASE WHEN a.atttypid = 'timestamptz'::regtype
                         THEN format('private.api_ts(%1$I.%2$I) AS %2$I', p_alias, a.attname)
                         ELSE format('%I.%I', p_alias, a.attname) END, ', ' ORDER BY a.attnum)
    FROM pg_attribute a
   WHERE a.attrelid = p_table AND a.attnum > 0 AND NOT a.attisdropped
$$;

-- One record of `p_merchant`, or NULL when it is gone or belongs to another store.
CREATE FUNCTION gateway.record_json(p_kind text, p_merchant uuid, p_id uuid) RETURNS json
LANGUAGE plpgsql STABLE AS $$
DECLARE
  v_query text;
  v_record json;
BEGIN
  IF p_kind IN ('ORDER_NEW', 'ORDER_UPDATED') THEN
    v_query := format(
      'SELECT row_to_json(r) FROM (SELECT %s, (SELECT coalesce(json_agg(l ORDER BY l.created_at, l.id), ''[]'')'
      '  FROM (SELECT %s FROM public.order_items i WHERE i.order_id = o.id) l) AS order_items'
      '  FROM public.orders o WHERE o.id = $1 AND o.merchant_id = $2) r',
      gateway.wire_columns('public.orders', 'o'), gateway.wire_columns('public.order_items', 'i'));
  ELSIF p_kind LIKE 'SERVICE_REQUEST_%' THEN
    v_query := format('SELECT row_to_json(r) FROM (SELECT %s FROM public.service_requests s'
                      ' WHERE s.id = $1 AND s.merchant_id = $2) r',
                      gateway.wire_columns('public.service_requests', 's'));
  ELSIF p_kind = 'TABLE_STATUS_CHANGED' THEN
    v_query := format('SELECT row_to_json(r) FROM (SELECT %s FROM public.tables t'
                      ' WHERE t.id = $1 AND t.merchant_id = $2) r',
                      gateway.wire_columns('public.tables', 't'));
  ELSE
    RETURN NULL;
  END IF;
  EXECUTE v_query INTO v_record USING p_id, p_merchant;
  RETURN v_record;
END $$;

-- The gateway's one entry point: the messages for a batch of notifications, in order, each with
-- the store whose sockets receive it. Definer rights with the store checked on every row.
CREATE FUNCTION gateway.event_messages(p_events jsonb)
RETURNS TABLE (merchant_id uuid, message text)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_event record;
  v_record json;
BEGIN
  FOR v_event IN SELECT e.k, e.m, e.id FROM jsonb_to_recordset(p_events) AS e(k text, m uuid, id uuid) LOOP
    v_record := gateway.record_json(v_event.k, v_event.m, v_event.id);
    CONTINUE WHEN v_record IS NULL;
    merchant_id := v_event.m;
    message := CASE
      WHEN v_event.k LIKE 'SERVICE_REQUEST_%' THEN
        json_build_object('type', 'SERVICE_REQUEST', 'event_type', substr(v_event.k, 17), 'record', v_record)
      ELSE json_build_object('type', v_event.k, 'record', v_record)
    END::text;
    RETURN NEXT;
  END LOOP;
END $$;

REVOKE ALL ON FUNCTION private.gateway_notify(text, uuid, uuid) FROM PUBLIC;
REVOKE ALL ON FUNCTION private.gateway_orders_changed() FROM PUBLIC;
REVOKE ALL ON FUNCTION private.gateway_order_items_changed() FROM PUBLIC;
REVOKE ALL ON FUNCTION private.gateway_service_requests_changed() FROM PUBLIC;
REVOKE ALL ON FUNCTION private.gateway_tables_changed() FROM PUBLIC;
REVOKE ALL ON FUNCTION gateway.wire_columns(regclass, text) FROM PUBLIC;
REVOKE ALL ON FUNCTION gateway.record_json(text, uuid, uuid) FROM PUBLIC;
REVOKE ALL ON FUNCTION gateway.event_messages(jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION gateway.event_messages(jsonb) TO vorel_app;
