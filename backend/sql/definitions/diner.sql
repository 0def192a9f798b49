-- What a diner's phone may do, knowing only the token printed in the table's QR code: read the
-- table and its menu, order in rounds, and call staff. The caller is anonymous, so every procedure
-- finds the store through the token and touches nothing outside that table and its store.
-- A diner's page belongs to the table session it joined. Once staff reset the table, that page may
-- add no round and see nothing more; scanning the code again joins the table's new session.
--
-- Applied again, as a whole, whenever its text changes (after the numbered migrations, in file name
-- order): every statement must be repeatable, and a trigger or policy may name only what exists by then.

CREATE OR REPLACE FUNCTION private.table_by_token(p_token text) RETURNS public.tables
LANGUAGE plpgsql STABLE AS $$
DECLARE tbl public.tables%ROWTYPE;
BEGIN
  IF p_token IS NULL OR length(p_token) > 64 THEN
    PERFORM private.reject('Table not found', 'table_not_found');
  END IF;
  SELECT * INTO tbl FROM public.tables
   WHERE qr_code_token = btrim(p_token) AND is_active AND deleted_at IS NULL;
  IF NOT FOUND THEN
    PERFORM private.reject('Table not found', 'table_not_found');
  END IF;
  RETURN tbl;
END $$;

-- The diners' menu names option groups and options in the store's other languages too, as it names
-- items and categories.
CREATE OR REPLACE FUNCTION private.diner_menu(p_merchant_id uuid) RETURNS jsonb
LANGUAGE sql STABLE AS $$
  SELECT jsonb_build_object(
    'categories', (SELECT coalesce(jsonb_agg(jsonb_build_object('id', c.id, 'name', c.default_name,
                      'description', c.default_description, 'icon_name', c.icon_name,
                      'icon_background_color', c.icon_background_color,
                      'translations', (SELECT coalesce(jsonb_object_agg(t.language_code, jsonb_build_object(
                                         'name', t.translated_name, 'description', t.translated_description)), '{}')
                                       FROM public.category_translations t WHERE t.category_id = c.id))
                      ORDER BY c.sort_order, c.default_name), '[]')
                   FROM public.categories c
                   WHERE c.merchant_id = p_merchant_id AND c.is_active AND c.deleted_at IS NULL),
    'items', (SELECT coalesce(jsonb_agg(jsonb_build_object('id', i.id, 'category_id', i.category_id,
                 'name', i.default_name, 'description', i.default_description, 'price', i.base_price,
                 'image_url', i.image_large_url, 'is_available', i.is_available,
                 'is_best_seller', i.is_best_seller, 'is_recommended', i.is_recommended, 'is_spicy', i.is_spicy,
                 'translations', (SELECT coalesce(jsonb_object_agg(t.language_code, jsonb_build_object(
                                    'name', t.translated_name, 'description', t.translated_description)), '{}')
                                  FROM public.item_translations t WHERE t.item_id = i.id),
                 'modifier_groups', (SELECT coalesce(jsonb_agg(jsonb_build_object('id', g.id, 'name', g.name,
                      'description', g.description, 'selection_type', lower(g.selection_type),
                      'is_required', g.is_required, 'min_selections', g.min_selections,
                      'max_selections', g.max_selections,
                      'translations', (SELECT coalesce(jsonb_object_agg(t.language_code, jsonb_build_object(
                                         'name', t.translated_name, 'description', t.translated_description)), '{}')
                                       FROM public.modifier_group_translations t WHERE t.group_id = g.id),
                      'options', (SELECT coalesce(jsonb_agg(jsonb_build_object('id', o.id, 'name', o.name,
                                     'description', o.description, 'price_adjustment', o.price_adjustment,
                                     'is_default', o.is_default,
                                     'translations', (SELECT coalesce(jsonb_object_agg(t.language_code, jsonb_build_object(
                                                        'name', t.translated_name, 'description', t.translated_description)), '{}')
                                                      FROM public.modifier_option_translations t WHERE t.option_id = o.id))
                                     ORDER BY o.sort_order, o.name), '[]')
                                  FROM public.modifier_options o
                                  WHERE o.group_id = g.id AND o.is_active AND o.deleted_at IS NULL))
                      ORDER BY l.sort_order, g.sort_order), '[]')
                    FROM public.item_modifier_groups l
                    JOIN public.modifier_groups g ON g.id = l.modifier_group_id AND g.is_active AND g.deleted_at IS NULL
                    WHERE l.item_id = i.id))
                 ORDER BY i.sort_order, i.default_name), '[]')
              FROM public.items i
              WHERE i.merchant_id = p_merchant_id AND i.is_active AND i.deleted_at IS NULL))
$$;

-- Each line of the diner's order names its item, so the page names it as its menu does, in the
-- reader's language; the line's own name stays for an item gone from the menu.
CREATE OR REPLACE FUNCTION private.diner_order(p_session_id uuid) RETURNS jsonb
LANGUAGE sql STABLE AS $$
  SELECT jsonb_build_object('id', o.id, 'order_number', o.order_number, 'status', o.status, 'paid', o.paid,
           'subtotal', o.subtotal, 'tax_amount', o.tax_amount, 'tax_details', o.tax_details,
           'total_amount', o.total_amount, 'created_at', private.api_ts(o.created_at),
           'confirmed_at', private.api_ts(o.confirmed_at),
           'cancel_reason', CASE WHEN o.status = 'CANCELLED' THEN o.cancel_reason END,
           'cancelled_at', private.api_ts(o.cancelled_at),
           'lines', (SELECT coalesce(jsonb_agg(jsonb_build_object('item_id', i.item_id, 'item_name', i.item_name,
                        'quantity', i.quantity, 'unit_price', i.unit_price, 'line_total', i.line_total,
                        'selected_modifiers', i.selected_modifiers, 'special_instructions', i.special_instructions,
                        'preparation_status', i.preparation_status, 'submission_round', i.submission_round,
                        'submitted_at', private.api_ts(i.submitted_at))
                        ORDER BY i.submission_round, i.created_at), '[]')
                     FROM public.order_items i WHERE i.order_id = o.id))
  FROM public.orders o
  WHERE o.session_id = p_session_id
  ORDER BY o.created_at DESC LIMIT 1
$$;

-- The table and the session's order as before, with the session's cart.
CREATE OR REPLACE FUNCTION public.diner_get_table(p_token text)
RETURNS jsonb LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  tbl public.tables%ROWTYPE;
  store public.merchants%ROWTYPE;
  open_session uuid;
  detail text;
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
    'order', CASE WHEN open_session IS NULL THEN NULL ELSE private.diner_order(open_session) END,
    'cart', CASE WHEN open_session IS NULL THEN NULL ELSE private.diner_cart(open_session) END);
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  GET STACKED DIAGNOSTICS detail = PG_EXCEPTION_DETAIL;
  RETURN private.refusal(SQLERRM, detail);
END $$;
REVOKE ALL ON FUNCTION public.diner_get_table(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.diner_get_table(text) TO vorel_anon;

-- Request type as diners' apps send it: case, spaces and hyphens vary, and short aliases exist.
CREATE OR REPLACE FUNCTION private.request_type(p_text text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE t WHEN 'BILL' THEN 'REQUEST_BILL' WHEN 'WAITER' THEN 'GENERAL_SERVICE' WHEN 'WATER' THEN 'REFILL_WATER'
                WHEN 'CLEAN' THEN 'CLEAR_TABLE' WHEN 'ASSISTANCE' THEN 'ORDER_ASSISTANCE' ELSE t END
  FROM (SELECT regexp_replace(upper(btrim(coalesce(p_text, ''))), '[ -]+', '_', 'g') AS t) s
$$;

-- When staff have answered the table's last open call, the table shows its seating again; a bill
-- request keeps its mark until the table is reset.
CREATE OR REPLACE FUNCTION private.service_request_answered() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  UPDATE public.tables t
     SET status = CASE WHEN EXISTS (SELECT 1 FROM public.table_sessions s
                                    WHERE s.id = t.current_session_id AND s.ended_at IS NULL)
                       THEN 'ACTIVE' ELSE 'AVAILABLE' END
   WHERE t.id = NEW.table_id AND t.status = 'SERVICE_NEEDED'
     AND NOT EXISTS (SELECT 1 FROM public.service_requests r
                     WHERE r.table_id = t.id AND r.status <> 'COMPLETED' AND r.deleted_at IS NULL);
  RETURN NULL;
END $$;

CREATE OR REPLACE TRIGGER service_requests_answered AFTER UPDATE OF status ON public.service_requests
  FOR EACH ROW WHEN (NEW.status = 'COMPLETED' AND OLD.status <> 'COMPLETED' AND NEW.table_id IS NOT NULL)
  EXECUTE FUNCTION private.service_request_answered();

CREATE OR REPLACE FUNCTION private.open_session_of(p_table public.tables) RETURNS uuid
LANGUAGE sql STABLE AS $$
  SELECT s.id FROM public.table_sessions s WHERE s.id = p_table.current_session_id AND s.ended_at IS NULL
$$;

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
    PERFORM private.reject(private.session_ended_message(), 'session_ended');
  END IF;
END $$;

CREATE OR REPLACE FUNCTION public.diner_submit_round(p_token text, p_items jsonb, p_notes text DEFAULT '',
                                                     p_session_id uuid DEFAULT NULL)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  tbl public.tables%ROWTYPE;
  gone jsonb;
  bound jsonb;
  detail text;
BEGIN
  SELECT * INTO tbl FROM public.tables WHERE id = (private.table_by_token(p_token)).id FOR UPDATE;
  PERFORM private.check_diner_session(tbl, p_session_id);
  bound := private.diner_round_bounds(tbl, p_items, private.diner_round_notes(p_items, p_notes));
  IF bound IS NOT NULL THEN
    RETURN private.diner_limit_reached(tbl, bound);
  END IF;
  gone := private.diner_unavailable_lines(tbl.merchant_id, p_items);
  IF gone IS NOT NULL THEN
    PERFORM private.reject(format('No longer available: %s', gone->>'names'), 'no_longer_available', gone);
  END IF;
  RETURN private.add_round(tbl.id, tbl.merchant_id, private.price_lines(tbl.merchant_id, p_items), p_notes, true)
         || jsonb_build_object('table_id', tbl.id);
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  GET STACKED DIAGNOSTICS detail = PG_EXCEPTION_DETAIL;
  RETURN private.refusal(SQLERRM, detail);
END $$;
REVOKE ALL ON FUNCTION public.diner_submit_round(text, jsonb, text, uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.diner_submit_round(text, jsonb, text, uuid) TO vorel_anon;

-- The visit a session's bill belongs to now: the session itself, or the one its table was merged into
-- (and that one's, should it be merged in turn).
CREATE OR REPLACE FUNCTION private.session_now(p_session_id uuid) RETURNS uuid
LANGUAGE sql STABLE AS $$
  WITH RECURSIVE chain(id, merged_into, depth) AS (
    SELECT s.id, s.merged_into, 0 FROM public.table_sessions s WHERE s.id = p_session_id
    UNION ALL
    SELECT s.id, s.merged_into, c.depth + 1 FROM chain c JOIN public.table_sessions s ON s.id = c.merged_into
     WHERE c.depth < 100)
  SELECT id FROM chain ORDER BY depth DESC LIMIT 1
$$;
REVOKE ALL ON FUNCTION private.session_now(uuid) FROM PUBLIC;

-- The session's order as the diner sees it. A phone at a table its party has moved away from, or
-- whose bill was merged into another table's, follows that order at the table it is kept at now
-- (`moved_to`, `merged` for a merge); its answer names that table and that session, so the live ticket
-- it gets is theirs. It never orders there: a round from the old code still finds the old table, where
-- this session is over.
CREATE OR REPLACE FUNCTION public.diner_get_order(p_token text, p_session_id uuid)
RETURNS jsonb LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  tbl public.tables%ROWTYPE;
  now_at public.tables%ROWTYPE;
  v_now uuid;
  detail text;
BEGIN
  tbl := private.table_by_token(p_token);
  IF p_session_id IS NOT NULL AND private.open_session_of(tbl) IS DISTINCT FROM p_session_id
     AND EXISTS (SELECT 1 FROM public.table_sessions s
                  WHERE s.id = p_session_id AND s.merchant_id = tbl.merchant_id
                    AND (s.table_id = tbl.id OR tbl.id = ANY (s.moved_from))) THEN
    v_now := private.session_now(p_session_id);
    SELECT t.* INTO now_at FROM public.table_sessions s JOIN public.tables t ON t.id = s.table_id
     WHERE s.id = v_now AND t.is_active AND t.deleted_at IS NULL AND private.open_session_of(t) = s.id;
    IF NOT FOUND THEN
      RETURN jsonb_build_object('success', true, 'ended', true, 'order', private.diner_order(v_now));
    END IF;
    RETURN jsonb_build_object('success', true, 'table_id', now_at.id, 'session_id', v_now,
      'moved_to', jsonb_build_object('table_number', now_at.table_number, 'display_name', now_at.display_name,
                                     'merged', v_now <> p_session_id),
      'order', private.diner_order(v_now));
  END IF;
  PERFORM private.check_diner_session(tbl, p_session_id);
  RETURN jsonb_build_object('success', true, 'table_id', tbl.id, 'session_id', p_session_id,
                            'order', private.diner_order(p_session_id), 'cart', private.diner_cart(p_session_id));
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  GET STACKED DIAGNOSTICS detail = PG_EXCEPTION_DETAIL;
  RETURN private.refusal(SQLERRM, detail);
END $$;
REVOKE ALL ON FUNCTION public.diner_get_order(text, uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.diner_get_order(text, uuid) TO vorel_anon;

CREATE OR REPLACE FUNCTION public.diner_call_staff(p_token text, p_request_type text, p_note text DEFAULT NULL,
                                                   p_session_id uuid DEFAULT NULL)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  tbl public.tables%ROWTYPE;
  kind text := private.request_type(p_request_type);
  request_id uuid;
  new_status text;
  detail text;
BEGIN
  IF kind NOT IN ('GENERAL_SERVICE', 'REFILL_WATER', 'REQUEST_BILL', 'CLEAR_TABLE', 'ORDER_ASSISTANCE') THEN
    RETURN private.failure(format('Unknown request type "%s"', p_request_type));
  END IF;
  IF length(p_note) > 500 THEN
    RETURN private.failure('The note is limited to 500 characters');
  END IF;
  IF private.has_control_characters(p_note) THEN
    RETURN private.failure('The note may not contain control characters or text-direction marks', 'note_control_characters');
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
  GET STACKED DIAGNOSTICS detail = PG_EXCEPTION_DETAIL;
  RETURN private.refusal(SQLERRM, detail);
END $$;
REVOKE ALL ON FUNCTION public.diner_call_staff(text, text, text, uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.diner_call_staff(text, text, text, uuid) TO vorel_anon;

-- A round refused because the menu moved on names every line it can no longer serve, not only the
-- first, so the diner's page can say which and send the rest.
CREATE OR REPLACE FUNCTION private.diner_unavailable_lines(p_merchant_id uuid, p_items jsonb) RETURNS jsonb
LANGUAGE sql STABLE AS $$
  SELECT jsonb_build_object('names', string_agg(format('"%s"', i.default_name), ', ' ORDER BY e.n),
                            'item_ids', jsonb_agg(i.id ORDER BY e.n))
    FROM jsonb_array_elements(CASE WHEN jsonb_typeof(p_items) = 'array' THEN p_items ELSE '[]' END)
         WITH ORDINALITY AS e(line, n)
    JOIN public.items i ON private.is_uuid(e.line->>'item_id') AND i.id = (e.line->>'item_id')::uuid
   WHERE i.merchant_id = p_merchant_id AND NOT (i.is_available AND i.is_active AND i.deleted_at IS NULL)
  HAVING count(*) > 0
$$;
REVOKE ALL ON FUNCTION private.diner_unavailable_lines(uuid, jsonb) FROM PUBLIC;

-- What one table may send: rounds per minute, lines per round, the quantity of a line and the notes
-- of the whole session are bounded, so one phone (or a script holding a table's code) cannot flood the
-- kitchen. The bounds are the server's settings, passed with each diner call's claims (which only the
-- server sets for anonymous callers), with these defaults. A table that hits a bound is shown to staff
-- as a call for help with ordering. Notes refuse control characters and bidirectional overrides,
-- which would garble or disguise what the kitchen ticket prints.
CREATE OR REPLACE FUNCTION private.diner_limit(p_name text, p_default integer) RETURNS integer
LANGUAGE sql STABLE AS $$
  SELECT coalesce((nullif(current_setting('request.jwt.claims', true), '')::jsonb -> 'diner_limits' ->> p_name)::integer,
                  p_default)
$$;
REVOKE ALL ON FUNCTION private.diner_limit(text, integer) FROM PUBLIC;

CREATE OR REPLACE FUNCTION private.has_control_characters(p_text text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$
  SELECT coalesce(p_text ~ '[\x01-\x1f\x7f-\x9f\u202a-\u202e\u2066-\u2069]', false)
$$;
REVOKE ALL ON FUNCTION private.has_control_characters(text) FROM PUBLIC;

-- Refuses the round and leaves staff a call at the table naming the bound (one while it waits).
CREATE OR REPLACE FUNCTION private.diner_limit_reached(p_table public.tables, p_bound jsonb) RETURNS jsonb
LANGUAGE plpgsql AS $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM public.service_requests r
                  WHERE r.table_id = p_table.id AND r.request_type_code = 'ORDER_ASSISTANCE'
                    AND r.status = 'PENDING' AND r.deleted_at IS NULL) THEN
    INSERT INTO public.service_requests (merchant_id, table_id, session_id, table_number, request_type_code, note)
    VALUES (p_table.merchant_id, p_table.id, p_table.current_session_id, p_table.table_number, 'ORDER_ASSISTANCE',
            'Ordering limit reached: ' || (p_bound->>'message'));
    UPDATE public.tables SET status = 'SERVICE_NEEDED'
     WHERE id = p_table.id AND status NOT IN ('SERVICE_NEEDED', 'BILL_REQUESTED');
  END IF;
  RETURN private.failure(p_bound->>'message', p_bound->>'code', p_bound->'params');
END $$;
REVOKE ALL ON FUNCTION private.diner_limit_reached(public.tables, jsonb) FROM PUBLIC;

-- The round's own notes, once checked: the total length they add to the session.
CREATE OR REPLACE FUNCTION private.diner_round_notes(p_items jsonb, p_notes text) RETURNS integer
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  entry jsonb;
  n integer;
  note text;
  total integer := length(btrim(coalesce(p_notes, '')));
BEGIN
  IF private.has_control_characters(p_notes) THEN
    PERFORM private.reject('The note may not contain control characters or text-direction marks', 'note_control_characters');
  END IF;
  IF jsonb_typeof(p_items) <> 'array' THEN
    RETURN total;
  END IF;
  FOR entry, n IN SELECT value, ordinality::integer FROM jsonb_array_elements(p_items) WITH ORDINALITY LOOP
    note := CASE WHEN jsonb_typeof(entry) = 'object'
                 THEN coalesce(entry->>'special_instructions', entry->>'notes') END;
    IF private.has_control_characters(note) THEN
      PERFORM private.reject(format('Line %s: the note may not contain control characters or text-direction marks', n),
                             'note_control_characters', jsonb_build_object('line', n));
    END IF;
    total := total + coalesce(length(btrim(note)), 0);
  END LOOP;
  RETURN total;
END $$;
REVOKE ALL ON FUNCTION private.diner_round_notes(jsonb, text) FROM PUBLIC;

CREATE OR REPLACE FUNCTION private.diner_round_bounds(p_table public.tables, p_items jsonb, p_notes_length integer) RETURNS jsonb
LANGUAGE plpgsql STABLE AS $$
DECLARE
  lines_limit integer := private.diner_limit('lines_per_round', 50);
  quantity_limit integer := private.diner_limit('quantity_per_line', 99);
  rounds_limit integer := private.diner_limit('rounds_per_minute', 30);
  notes_limit integer := private.diner_limit('session_notes', 4000);
  v_session uuid := private.open_session_of(p_table);
  notes_bound jsonb := jsonb_build_object('message', format('The notes of a table are limited to %s characters', notes_limit),
                                          'code', 'session_notes_limit', 'params', jsonb_build_object('n', notes_limit));
  used integer;
BEGIN
  IF jsonb_typeof(p_items) = 'array' THEN
    IF jsonb_array_length(p_items) > lines_limit THEN
      RETURN jsonb_build_object('message', format('A round is limited to %s lines', lines_limit),
                                'code', 'round_lines_limit', 'params', jsonb_build_object('n', lines_limit));
    END IF;
    IF EXISTS (SELECT 1 FROM jsonb_array_elements(p_items) e
                WHERE jsonb_typeof(e) = 'object' AND jsonb_typeof(e->'quantity') = 'number'
                  AND (e->>'quantity')::numeric > quantity_limit) THEN
      RETURN jsonb_build_object('message', format('A round may hold at most %s of one line', quantity_limit),
                                'code', 'line_quantity_limit', 'params', jsonb_build_object('n', quantity_limit));
    END IF;
  END IF;
  IF v_session IS NULL THEN
    RETURN CASE WHEN p_notes_length > notes_limit THEN notes_bound END;
  END IF;
  IF (SELECT count(DISTINCT (i.order_id, i.submission_round)) FROM public.order_items i
        JOIN public.orders o ON o.id = i.order_id
       WHERE o.session_id = v_session AND i.submitted_at > now() - interval '1 minute') >= rounds_limit THEN
    RETURN jsonb_build_object('message', format('A table can send %s rounds a minute. Please wait a moment.', rounds_limit),
                              'code', 'rounds_per_minute', 'params', jsonb_build_object('n', rounds_limit));
  END IF;
  SELECT coalesce(sum(length(coalesce(o.kitchen_notes, ''))), 0)
         + coalesce((SELECT sum(length(i.special_instructions)) FROM public.order_items i
                       JOIN public.orders s ON s.id = i.order_id WHERE s.session_id = v_session), 0)
    INTO used FROM public.orders o WHERE o.session_id = v_session;
  IF used + p_notes_length > notes_limit THEN
    RETURN notes_bound;
  END IF;
  RETURN NULL;
END $$;
REVOKE ALL ON FUNCTION private.diner_round_bounds(public.tables, jsonb, integer) FROM PUBLIC;

-- The answer for a caught refusal: coded when the refusal's detail names a code.
CREATE OR REPLACE FUNCTION private.refusal(p_message text, p_detail text) RETURNS jsonb
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE coded jsonb;
BEGIN
  BEGIN
    coded := nullif(p_detail, '')::jsonb;
  EXCEPTION WHEN invalid_text_representation THEN
    coded := NULL;
  END;
  IF jsonb_typeof(coded) = 'object' AND jsonb_typeof(coded->'code') = 'string' THEN
    RETURN private.failure(p_message, coded->>'code', coalesce(coded->'params', '{}'));
  END IF;
  RETURN private.failure(p_message);
END $$;
REVOKE ALL ON FUNCTION private.refusal(text, text) FROM PUBLIC;

-- The table's shared cart: every phone at the table adds to, changes and sends the same cart, and
-- every page of the session hears each change through the gateway. Each write locks the table row, as
-- a round does, so cart writes and sends of one table run one after another.
-- The cart as every phone sees it; a line names its adder by number only.
CREATE OR REPLACE FUNCTION private.diner_cart(p_session_id uuid) RETURNS jsonb
LANGUAGE sql STABLE AS $$
  SELECT jsonb_build_object(
    'version', coalesce((SELECT c.version FROM private.table_carts c WHERE c.session_id = p_session_id), 0),
    'lines', (SELECT coalesce(jsonb_agg(jsonb_build_object('id', l.id, 'item_id', l.item_id, 'name', i.default_name,
                                'option_ids', to_jsonb(l.option_ids), 'quantity', l.quantity, 'note', l.note,
                                'phone', l.phone_number) ORDER BY l.created_at, l.id), '[]')
                FROM private.cart_lines l JOIN public.items i ON i.id = l.item_id
               WHERE l.session_id = p_session_id))
$$;

-- Every change moves the version on and tells the session's pages.
CREATE OR REPLACE FUNCTION private.cart_touched(p_merchant_id uuid, p_session_id uuid) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE private.table_carts SET version = version + 1, updated_at = now() WHERE session_id = p_session_id;
  PERFORM private.gateway_notify('CART_CHANGED', p_merchant_id, p_session_id);
END $$;

-- This phone's number in the session's cart, given at its first line. The phone's id is a random
-- text the page keeps; it never leaves the server.
CREATE OR REPLACE FUNCTION private.cart_phone(p_session_id uuid, p_phone text) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE n integer;
BEGIN
  IF p_phone IS NULL OR p_phone !~ '^[0-9a-f]{32}$' THEN
    PERFORM private.reject('Invalid phone id');
  END IF;
  SELECT number INTO n FROM private.cart_phones WHERE session_id = p_session_id AND phone_id = p_phone;
  IF NOT FOUND THEN
    SELECT coalesce(max(number), 0) + 1 INTO n FROM private.cart_phones WHERE session_id = p_session_id;
    INSERT INTO private.cart_phones (session_id, phone_id, number) VALUES (p_session_id, p_phone, n);
  END IF;
  RETURN n;
END $$;

CREATE OR REPLACE FUNCTION private.cart_answer(p_table public.tables, p_session_id uuid) RETURNS jsonb
LANGUAGE sql STABLE AS $$
  SELECT jsonb_build_object('success', true, 'table_id', p_table.id, 'session_id', p_session_id,
                            'cart', private.diner_cart(p_session_id))
$$;
REVOKE ALL ON FUNCTION private.diner_cart(uuid), private.cart_touched(uuid, uuid), private.cart_phone(uuid, text),
  private.cart_answer(public.tables, uuid) FROM PUBLIC;

-- A session that ends (paid, cancelled or reset) takes its unsent cart with it: the next party at the
-- table starts with an empty one. One merged away has poured its cart into the kept visit's first.
CREATE OR REPLACE FUNCTION private.session_ended_drop_cart() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  DELETE FROM private.table_carts c USING new_rows n, old_rows o
   WHERE n.id = o.id AND n.ended_at IS NOT NULL AND o.ended_at IS NULL AND c.session_id = n.id;
  RETURN NULL;
END $$;
CREATE OR REPLACE TRIGGER session_ended_drop_cart AFTER UPDATE ON public.table_sessions
  REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows
  FOR EACH STATEMENT EXECUTE FUNCTION private.session_ended_drop_cart();
REVOKE ALL ON FUNCTION private.session_ended_drop_cart() FROM PUBLIC;

-- A table merged into another pours its unsent cart into the kept visit's, before its session ends and
-- drops it: its phones now order from the kept table's code, where they find what they picked. Each
-- phone keeps (or is given) its number in the kept cart; a line it already has there takes the quantity.
CREATE OR REPLACE FUNCTION private.pour_cart(p_merchant_id uuid, p_from uuid, p_into uuid) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  quantity_limit integer := private.diner_limit('quantity_per_line', 99);
  line record;
  you integer;
BEGIN
  IF NOT EXISTS (SELECT 1 FROM private.cart_lines l WHERE l.session_id = p_from) THEN
    RETURN;
  END IF;
  INSERT INTO private.table_carts (session_id, merchant_id) VALUES (p_into, p_merchant_id)
  ON CONFLICT (session_id) DO NOTHING;
  FOR line IN SELECT l.*, p.phone_id FROM private.cart_lines l
                JOIN private.cart_phones p ON p.session_id = l.session_id AND p.number = l.phone_number
               WHERE l.session_id = p_from ORDER BY l.created_at, l.id LOOP
    you := private.cart_phone(p_into, line.phone_id);
    UPDATE private.cart_lines k SET quantity = least(k.quantity + line.quantity, quantity_limit)
     WHERE k.session_id = p_into AND k.phone_number = you AND k.item_id = line.item_id
       AND k.option_ids = line.option_ids AND k.note IS NOT DISTINCT FROM line.note;
    IF FOUND THEN
      DELETE FROM private.cart_lines WHERE id = line.id;
    ELSE
      UPDATE private.cart_lines SET session_id = p_into, phone_number = you WHERE id = line.id;
    END IF;
  END LOOP;
  PERFORM private.cart_touched(p_merchant_id, p_into);
END $$;
REVOKE ALL ON FUNCTION private.pour_cart(uuid, uuid, uuid) FROM PUBLIC;

-- Adds a line ({item_id, quantity, modifiers: [{option_ids}], special_instructions}) to the table's
-- cart, opening the table's session when there is none, as a first round would. The same phone adding
-- the same item with the same choices and note adds to its line.
CREATE OR REPLACE FUNCTION public.diner_cart_add(p_token text, p_line jsonb, p_phone text, p_session_id uuid DEFAULT NULL)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  detail text;
  tbl public.tables%ROWTYPE;
  priced jsonb;
  lines_limit integer := private.diner_limit('lines_per_round', 50);
  quantity_limit integer := private.diner_limit('quantity_per_line', 99);
  notes_limit integer := private.diner_limit('session_notes', 4000);
  v_session uuid;
  you integer;
  options uuid[];
  v_note text;
  qty integer;
  line_id uuid;
BEGIN
  SELECT * INTO tbl FROM public.tables WHERE id = (private.table_by_token(p_token)).id FOR UPDATE;
  PERFORM private.check_diner_session(tbl, p_session_id);
  IF p_phone IS NULL OR p_phone !~ '^[0-9a-f]{32}$' THEN
    PERFORM private.reject('Invalid phone id');
  END IF;
  PERFORM private.diner_round_notes(jsonb_build_array(p_line), '');
  priced := private.price_lines(tbl.merchant_id, jsonb_build_array(p_line)) -> 0;
  qty := (priced->>'quantity')::integer;
  v_note := priced->>'special_instructions';
  options := ARRAY(SELECT (m->>'id')::uuid FROM jsonb_array_elements(priced->'selected_modifiers') m ORDER BY 1);
  IF qty > quantity_limit THEN
    RETURN private.diner_limit_reached(tbl, jsonb_build_object('message', format('A line may hold at most %s', quantity_limit), 'code', 'line_quantity_limit', 'params', jsonb_build_object('n', quantity_limit)));
  END IF;

  v_session := private.open_session(tbl);
  INSERT INTO private.table_carts (session_id, merchant_id) VALUES (v_session, tbl.merchant_id)
  ON CONFLICT (session_id) DO NOTHING;
  IF coalesce((SELECT sum(length(l.note)) FROM private.cart_lines l WHERE l.session_id = v_session), 0)
     + coalesce(length(v_note), 0) > notes_limit THEN
    RETURN private.diner_limit_reached(tbl, jsonb_build_object('message', format('The notes of a table are limited to %s characters', notes_limit), 'code', 'session_notes_limit', 'params', jsonb_build_object('n', notes_limit)));
  END IF;
  you := private.cart_phone(v_session, p_phone);
  UPDATE private.cart_lines l SET quantity = least(l.quantity + qty, quantity_limit)
   WHERE l.session_id = v_session AND l.phone_number = you AND l.item_id = (priced->>'item_id')::uuid
     AND l.option_ids = options AND l.note IS NOT DISTINCT FROM v_note
  RETURNING l.id INTO line_id;
  IF NOT FOUND THEN
    IF (SELECT count(*) FROM private.cart_lines l WHERE l.session_id = v_session) >= lines_limit THEN
      RETURN private.diner_limit_reached(tbl, jsonb_build_object('message', format('The table''s cart is limited to %s lines', lines_limit), 'code', 'round_lines_limit', 'params', jsonb_build_object('n', lines_limit)));
    END IF;
    INSERT INTO private.cart_lines (session_id, item_id, option_ids, quantity, note, phone_number)
    VALUES (v_session, (priced->>'item_id')::uuid, options, qty, v_note, you)
    RETURNING id INTO line_id;
  END IF;
  PERFORM private.cart_touched(tbl.merchant_id, v_session);
  RETURN private.cart_answer(tbl, v_session) || jsonb_build_object('you', you, 'line_id', line_id);
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  GET STACKED DIAGNOSTICS detail = PG_EXCEPTION_DETAIL;
  -- One line is checked, so "Line 1:" says nothing to the diner.
  RETURN private.refusal(CASE WHEN SQLERRM LIKE 'Line 1: %' THEN upper(substr(SQLERRM, 9, 1)) || substr(SQLERRM, 10)
                              ELSE SQLERRM END, detail);
END $$;

-- Sets a line's quantity; 0 removes it (removing a line already gone changes nothing). Any phone at
-- the table may change any line: the cart is the table's.
CREATE OR REPLACE FUNCTION public.diner_cart_set_quantity(p_token text, p_line_id uuid, p_quantity integer,
                                               p_session_id uuid DEFAULT NULL)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  detail text;
  tbl public.tables%ROWTYPE;
  quantity_limit integer := private.diner_limit('quantity_per_line', 99);
  v_session uuid;
BEGIN
  SELECT * INTO tbl FROM public.tables WHERE id = (private.table_by_token(p_token)).id FOR UPDATE;
  PERFORM private.check_diner_session(tbl, p_session_id);
  IF p_quantity IS NULL OR p_quantity < 0 THEN
    PERFORM private.reject('The quantity must be a whole number, 0 to remove the line');
  END IF;
  IF p_quantity > quantity_limit THEN
    RETURN private.diner_limit_reached(tbl, jsonb_build_object('message', format('A line may hold at most %s', quantity_limit), 'code', 'line_quantity_limit', 'params', jsonb_build_object('n', quantity_limit)));
  END IF;
  v_session := private.open_session_of(tbl);
  IF p_quantity = 0 THEN
    DELETE FROM private.cart_lines l WHERE l.id = p_line_id AND l.session_id = v_session;
  ELSE
    UPDATE private.cart_lines l SET quantity = p_quantity WHERE l.id = p_line_id AND l.session_id = v_session;
    IF NOT FOUND THEN
      PERFORM private.reject('This line has left the cart: it was sent or removed.');
    END IF;
  END IF;
  IF FOUND THEN
    PERFORM private.cart_touched(tbl.merchant_id, v_session);
  END IF;
  RETURN private.cart_answer(tbl, v_session);
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  GET STACKED DIAGNOSTICS detail = PG_EXCEPTION_DETAIL;
  RETURN private.refusal(SQLERRM, detail);
END $$;

-- Sends the cart as the session's next round, once: the phone names the cart's version it showed,
-- so a second send of the same cart (another phone's, at the same moment) finds the version moved on
-- and sends nothing. Lines the phone showed as no longer served (`p_leave_out`) leave the cart with
-- the round; any other line the menu no longer serves refuses the send, naming it.
CREATE OR REPLACE FUNCTION public.diner_send_cart(p_token text, p_version bigint, p_leave_out uuid[] DEFAULT '{}',
                                       p_session_id uuid DEFAULT NULL)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  detail text;
  tbl public.tables%ROWTYPE;
  v_session uuid;
  v_version bigint;
  items jsonb;
  bound jsonb;
  gone jsonb;
  sent jsonb;
BEGIN
  SELECT * INTO tbl FROM public.tables WHERE id = (private.table_by_token(p_token)).id FOR UPDATE;
  PERFORM private.check_diner_session(tbl, p_session_id);
  v_session := private.open_session_of(tbl);
  SELECT c.version INTO v_version FROM private.table_carts c WHERE c.session_id = v_session FOR UPDATE;
  IF v_version IS DISTINCT FROM p_version THEN
    PERFORM private.reject('The table''s cart changed meanwhile. Check it and send again.');
  END IF;
  SELECT jsonb_agg(jsonb_strip_nulls(jsonb_build_object('item_id', l.item_id, 'quantity', l.quantity,
           'modifiers', jsonb_build_array(jsonb_build_object('option_ids', to_jsonb(l.option_ids))),
           'special_instructions', l.note)) ORDER BY l.created_at, l.id)
    INTO items
    FROM private.cart_lines l
   WHERE l.session_id = v_session AND l.id <> ALL (coalesce(p_leave_out, '{}'));
  IF items IS NULL THEN
    PERFORM private.reject('The cart is empty.');
  END IF;
  bound := private.diner_round_bounds(tbl, items, private.diner_round_notes(items, ''));
  IF bound IS NOT NULL THEN
    RETURN private.diner_limit_reached(tbl, bound);
  END IF;
  gone := private.diner_unavailable_lines(tbl.merchant_id, items);
  IF gone IS NOT NULL THEN
    PERFORM private.reject(format('No longer available: %s', gone->>'names'), 'no_longer_available', gone);
  END IF;
  sent := private.add_round(tbl.id, tbl.merchant_id, private.price_lines(tbl.merchant_id, items), '', true);
  DELETE FROM private.cart_lines l WHERE l.session_id = v_session;
  PERFORM private.cart_touched(tbl.merchant_id, v_session);
  RETURN sent || jsonb_build_object('table_id', tbl.id, 'cart', private.diner_cart(v_session));
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  GET STACKED DIAGNOSTICS detail = PG_EXCEPTION_DETAIL;
  RETURN private.refusal(SQLERRM, detail);
END $$;
REVOKE ALL ON FUNCTION public.diner_cart_add(text, jsonb, text, uuid),
  public.diner_cart_set_quantity(text, uuid, integer, uuid), public.diner_send_cart(text, bigint, uuid[], uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.diner_cart_add(text, jsonb, text, uuid),
  public.diner_cart_set_quantity(text, uuid, integer, uuid), public.diner_send_cart(text, bigint, uuid[], uuid) TO vorel_anon;
