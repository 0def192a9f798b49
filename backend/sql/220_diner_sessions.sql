-- A diner's page belongs to the table session it joined. Once staff reset the table, that page may
-- add no round and see nothing more; scanning the code again joins the table's new session.
-- The gateway also tells each diner's socket which table and session a change concerns, with the
-- message shaped as the diner may see it.

CREATE OR REPLACE FUNCTION private.open_session_of(p_table public.tables) RETURNS uuid
LANGUAGE sql STABLE AS $$
  SELECT s.id FROM public.table_sessions s WHERE s.id = p_table.current_session_id AND s.ended_at IS NULL
$$;

CREATE OR REPLACE FUNCTION public.diner_get_table(p_token text)
RETURNS jsonb LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  tbl public.tables%ROWTYPE;
  store public.merchants%ROWTYPE;
  open_session uuid;
BEGIN
  tbl := private.table_by_token(p_token);
  SELECT * INTO store FROM public.merchants WHERE id = tbl.merchant_id;
  open_session := private.open_session_of(tbl);
  RETURN jsonb_build_object('success', true, 'session_id', open_session,
    'table', jsonb_build_object('id', tbl.id, 'table_number', tbl.table_number, 'display_name', tbl.display_name,
                                'local', tbl.local, 'status', tbl.status, 'capacity', tbl.capacity),
    'merchant', jsonb_build_object('id', store.id, 'name', store.name, 'slug', store.slug,
                                   'currency_code', store.currency_code, 'currency', store.currency,
                                   'default_language_code', store.default_language_code,
                                   'supported_languages', store.supported_languages, 'taxes', store.taxes,
                                   'logo_url', store.logo_url, 'cover_image_url', store.cover_image_url),
    'menu', private.diner_menu(store.id),
    'order', CASE WHEN open_session IS NULL THEN NULL ELSE private.diner_order(open_session) END);
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  RETURN private.failure(SQLERRM);
END $$;

-- The text a page of an ended session shows; the page matches on it, so keep both in step.
CREATE OR REPLACE FUNCTION private.session_ended_message() RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT 'This table''s order has been closed. Scan the code on the table again to start a new order.'
$$;

-- A page that joined a session names it; a page that joined none opens or joins the table's session.
CREATE OR REPLACE FUNCTION private.check_diner_session(p_table public.tables, p_session_id uuid) RETURNS void
LANGUAGE plpgsql STABLE AS $$
BEGIN
  IF p_session_id IS NOT NULL AND private.open_session_of(p_table) IS DISTINCT FROM p_session_id THEN
    PERFORM private.reject(private.session_ended_message());
  END IF;
END $$;

DROP FUNCTION public.diner_submit_round(text, jsonb, text);
CREATE FUNCTION public.diner_submit_round(p_token text, p_items jsonb, p_notes text DEFAULT '',
                                          p_session_id uuid DEFAULT NULL)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE tbl public.tables%ROWTYPE;
BEGIN
  SELECT * INTO tbl FROM public.tables WHERE id = (private.table_by_token(p_token)).id FOR UPDATE;
  PERFORM private.check_diner_session(tbl, p_session_id);
  RETURN private.add_round(tbl.id, tbl.merchant_id, private.price_lines(tbl.merchant_id, p_items), p_notes, true)
         || jsonb_build_object('table_id', tbl.id);
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  RETURN private.failure(SQLERRM);
END $$;

-- The session's order as the diner sees it, read again after a live event (or on a slow socket).
CREATE FUNCTION public.diner_get_order(p_token text, p_session_id uuid)
RETURNS jsonb LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE tbl public.tables%ROWTYPE;
BEGIN
  tbl := private.table_by_token(p_token);
  PERFORM private.check_diner_session(tbl, p_session_id);
  RETURN jsonb_build_object('success', true, 'table_id', tbl.id, 'session_id', p_session_id,
                            'order', private.diner_order(p_session_id));
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  RETURN private.failure(SQLERRM);
END $$;

DROP FUNCTION public.diner_call_staff(text, text, text);
CREATE FUNCTION public.diner_call_staff(p_token text, p_request_type text, p_note text DEFAULT NULL,
                                        p_session_id uuid DEFAULT NULL)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  tbl public.tables%ROWTYPE;
  kind text := private.request_type(p_request_type);
  request_id uuid;
  new_status text;
BEGIN
  IF kind NOT IN ('GENERAL_SERVICE', 'REFILL_WATER', 'REQUEST_BILL', 'CLEAR_TABLE', 'ORDER_ASSISTANCE') THEN
    RETURN private.failure(format('Unknown request type "%s"', p_request_type));
  END IF;
  IF length(p_note) > 500 THEN
    RETURN private.failure('The note is limited to 500 characters');
  END IF;
  SELECT * INTO tbl FROM public.tables WHERE id = (private.table_by_token(p_token)).id FOR UPDATE;
  PERFORM private.check_diner_session(tbl, p_session_id);
  new_status := CASE WHEN kind = 'REQUEST_BILL' THEN 'BILL_REQUESTED' ELSE 'SERVICE_NEEDED' END;

  SELECT r.id INTO request_id FROM public.service_requests r
   WHERE r.table_id = tbl.id AND r.request_type_code = kind AND r.status = 'PENDING' AND r.deleted_at IS NULL
   ORDER BY r.created_at DESC LIMIT 1;
  IF request_id IS NULL THEN
    INSERT INTO public.service_requests (merchant_id, table_id, session_id, table_number, request_type_code, note)
    VALUES (tbl.merchant_id, tbl.id, tbl.current_session_id, tbl.table_number, kind, nullif(btrim(p_note), ''))
    RETURNING id INTO request_id;
  END IF;
  IF tbl.status <> new_status THEN
    UPDATE public.tables SET status = new_status WHERE id = tbl.id;
  END IF;
  RETURN jsonb_build_object('success', true, 'request_id', request_id, 'request_type_code', kind,
                            'table_status', new_status);
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  RETURN private.failure(SQLERRM);
END $$;

REVOKE ALL ON FUNCTION public.diner_submit_round(text, jsonb, text, uuid), public.diner_get_order(text, uuid),
  public.diner_call_staff(text, text, text, uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.diner_submit_round(text, jsonb, text, uuid), public.diner_get_order(text, uuid),
  public.diner_call_staff(text, text, text, uuid) TO vorel_anon;

-- Where a change reaches diners: the table and session it concerns, and what they may see of it.
-- A table message carries its open session (null when reset or removed), so a socket of an ended
-- session learns that it ended.
CREATE FUNCTION gateway.diner_message(p_kind text, p_merchant uuid, p_id uuid, OUT table_id uuid,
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

DROP FUNCTION gateway.event_messages(jsonb);
CREATE FUNCTION gateway.event_messages(p_events jsonb)
RETURNS TABLE (merchant_id uuid, message text, table_id uuid, session_id uuid, table_change boolean,
               diner_message text)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  v_event record;
  v_record json;
  v_diner record;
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
    v_diner := gateway.diner_message(v_event.k, v_event.m, v_event.id);
    table_id := v_diner.table_id;
    session_id := v_diner.session_id;
    table_change := v_diner.table_change;
    diner_message := v_diner.message;
    RETURN NEXT;
  END LOOP;
END $$;

REVOKE ALL ON FUNCTION gateway.diner_message(text, uuid, uuid) FROM PUBLIC;
REVOKE ALL ON FUNCTION gateway.event_messages(jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION gateway.event_messages(jsonb) TO vorel_app;
