-- Refusals that reach diners or staff carry a stable code and its parameters beside the English text,
-- so each page words them in its reader's language and falls back on the text for a code it does not
-- know. The code travels in the raised error's detail, as JSON, and the public procedures put it into
-- their answer: {"success": false, "message": ..., "code": ..., "params": {...}}.

CREATE OR REPLACE FUNCTION private.reject(p_message text, p_code text, p_params jsonb DEFAULT '{}') RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION '%', p_message USING ERRCODE = 'VR001',
    DETAIL = jsonb_build_object('code', p_code, 'params', p_params)::text;
END $$;

CREATE OR REPLACE FUNCTION private.failure(p_message text, p_code text, p_params jsonb DEFAULT '{}') RETURNS jsonb
LANGUAGE sql IMMUTABLE AS $$
  SELECT private.failure(p_message) || jsonb_build_object('code', p_code, 'params', p_params)
$$;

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

CREATE OR REPLACE FUNCTION private.check_diner_session(p_table public.tables, p_session_id uuid) RETURNS void
LANGUAGE plpgsql STABLE AS $$
BEGIN
  IF p_session_id IS NOT NULL AND private.open_session_of(p_table) IS DISTINCT FROM p_session_id THEN
    PERFORM private.reject(private.session_ended_message(), 'session_ended');
  END IF;
END $$;

-- Checks the chosen options of one item against its linked groups and answers the line's
-- modifiers with their names and prices as the catalogue has them now.
CREATE OR REPLACE FUNCTION private.priced_modifiers(p_item public.items, p_chosen uuid[], p_line integer)
RETURNS jsonb LANGUAGE plpgsql STABLE AS $$
DECLARE
  grp record;
  found_count integer;
  result jsonb;
BEGIN
  SELECT count(*) INTO found_count
  FROM public.modifier_options o
  JOIN public.modifier_groups g ON g.id = o.group_id AND g.is_active AND g.deleted_at IS NULL
  JOIN public.item_modifier_groups l ON l.modifier_group_id = g.id AND l.item_id = p_item.id
  WHERE o.id = ANY (p_chosen) AND o.is_active AND o.deleted_at IS NULL;
  IF found_count <> cardinality(p_chosen) THEN
    PERFORM private.reject(format('Line %s: an option is not available for "%s"', p_line, p_item.default_name),
                           'option_unavailable', jsonb_build_object('line', p_line, 'item_id', p_item.id, 'item', p_item.default_name));
  END IF;

  FOR grp IN
    SELECT g.id, g.name,
           greatest(g.min_selections, CASE WHEN g.is_required THEN 1 ELSE 0 END) AS least_count,
           CASE WHEN lower(g.selection_type) = 'single' THEN 1 ELSE g.max_selections END AS most_count,
           (SELECT count(*) FROM public.modifier_options o WHERE o.group_id = g.id AND o.id = ANY (p_chosen)) AS chosen_count
    FROM public.item_modifier_groups l
    JOIN public.modifier_groups g ON g.id = l.modifier_group_id AND g.is_active AND g.deleted_at IS NULL
    WHERE l.item_id = p_item.id
    ORDER BY l.sort_order, g.sort_order
  LOOP
    IF grp.chosen_count < grp.least_count THEN
      PERFORM private.reject(format('Please select at least %s option(s) for "%s".', grp.least_count, grp.name),
                             'options_too_few', jsonb_build_object('n', grp.least_count, 'group_id', grp.id, 'group', grp.name));
    END IF;
    IF grp.most_count IS NOT NULL AND grp.chosen_count > grp.most_count THEN
      PERFORM private.reject(format('Please select no more than %s option(s) for "%s".', grp.most_count, grp.name),
                             'options_too_many', jsonb_build_object('n', grp.most_count, 'group_id', grp.id, 'group', grp.name));
    END IF;
  END LOOP;

  SELECT coalesce(jsonb_agg(jsonb_build_object('id', o.id, 'name', o.name, 'price_adjustment', o.price_adjustment,
                                               'group_id', g.id, 'group_name', g.name)
                            ORDER BY l.sort_order, g.sort_order, array_position(p_chosen, o.id)), '[]'::jsonb)
    INTO result
  FROM public.modifier_options o
  JOIN public.modifier_groups g ON g.id = o.group_id
  JOIN public.item_modifier_groups l ON l.modifier_group_id = g.id AND l.item_id = p_item.id
  WHERE o.id = ANY (p_chosen);
  RETURN result;
END $$;

-- Turns the caller's lines ({item_id, quantity, modifiers: [{option_ids}], special_instructions})
-- into priced order lines. Only ids and counts are taken from the caller.
CREATE OR REPLACE FUNCTION private.price_lines(p_merchant_id uuid, p_items jsonb) RETURNS jsonb
LANGUAGE plpgsql STABLE AS $$
DECLARE
  entry jsonb;
  n integer;
  item public.items%ROWTYPE;
  qty numeric;
  modifiers jsonb;
  unit numeric;
  note text;
  lines jsonb := '[]';
BEGIN
  IF p_items IS NULL OR jsonb_typeof(p_items) <> 'array' OR jsonb_array_length(p_items) = 0 THEN
    PERFORM private.reject('No items', 'no_items');
  END IF;
  IF jsonb_array_length(p_items) > 100 THEN
    PERFORM private.reject('Too many lines in one order (100 at most)', 'order_lines_limit', jsonb_build_object('n', 100));
  END IF;
  FOR entry, n IN SELECT value, ordinality::integer FROM jsonb_array_elements(p_items) WITH ORDINALITY LOOP
    IF jsonb_typeof(entry) <> 'object' OR NOT private.is_uuid(entry->>'item_id') THEN
      PERFORM private.reject(format('Line %s: missing or invalid item_id', n));
    END IF;
    IF jsonb_typeof(entry->'quantity') <> 'number' THEN
      PERFORM private.reject(format('Line %s: quantity must be a whole number from 1 to 999', n));
    END IF;
    qty := (entry->>'quantity')::numeric;
    IF qty <> trunc(qty) OR qty < 1 OR qty > 999 THEN
      PERFORM private.reject(format('Line %s: quantity must be a whole number from 1 to 999', n));
    END IF;
    SELECT * INTO item FROM public.items i
     WHERE i.id = (entry->>'item_id')::uuid AND i.merchant_id = p_merchant_id
       AND i.is_active AND i.deleted_at IS NULL;
    IF NOT FOUND THEN
      PERFORM private.reject(format('Line %s: item not found', n), 'item_not_found', jsonb_build_object('line', n));
    END IF;
    IF NOT item.is_available THEN
      PERFORM private.reject(format('"%s" is sold out', item.default_name),
                             'sold_out', jsonb_build_object('item_id', item.id, 'item', item.default_name));
    END IF;
    modifiers := private.priced_modifiers(item, private.chosen_options(entry->'modifiers', n), n);
    SELECT item.base_price + coalesce(sum((m->>'price_adjustment')::numeric), 0) INTO unit
    FROM jsonb_array_elements(modifiers) m;
    IF unit < 0 THEN
      PERFORM private.reject(format('Line %s: the chosen options make "%s" cost less than nothing', n, item.default_name));
    END IF;
    note := nullif(btrim(coalesce(entry->>'special_instructions', entry->>'notes', '')), '');
    IF length(note) > 500 THEN
      PERFORM private.reject(format('Line %s: special instructions are limited to 500 characters', n),
                             'line_note_limit', jsonb_build_object('line', n, 'n', 500));
    END IF;
    lines := lines || jsonb_build_object('item_id', item.id, 'item_name', item.default_name,
      'item_image_url', item.image_large_url, 'quantity', qty::integer, 'unit_price', unit,
      'line_total', unit * qty, 'selected_modifiers', modifiers, 'special_instructions', note);
  END LOOP;
  RETURN lines;
END $$;

-- Lines the menu no longer serves: their items' ids and names, in the round's order (null when none).
DROP FUNCTION private.diner_unavailable_lines(uuid, jsonb);
CREATE FUNCTION private.diner_unavailable_lines(p_merchant_id uuid, p_items jsonb) RETURNS jsonb
LANGUAGE sql STABLE AS $$
  SELECT jsonb_build_object('names', string_agg(format('"%s"', i.default_name), ', ' ORDER BY e.n),
                            'item_ids', jsonb_agg(i.id ORDER BY e.n))
    FROM jsonb_array_elements(CASE WHEN jsonb_typeof(p_items) = 'array' THEN p_items ELSE '[]' END)
         WITH ORDINALITY AS e(line, n)
    JOIN public.items i ON private.is_uuid(e.line->>'item_id') AND i.id = (e.line->>'item_id')::uuid
   WHERE i.merchant_id = p_merchant_id AND NOT (i.is_available AND i.is_active AND i.deleted_at IS NULL)
  HAVING count(*) > 0
$$;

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

-- The first bound the round breaks, as {message, code, params}, or null.
DROP FUNCTION private.diner_round_bounds(public.tables, jsonb, integer);
CREATE FUNCTION private.diner_round_bounds(p_table public.tables, p_items jsonb, p_notes_length integer) RETURNS jsonb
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

-- Refuses the round and leaves staff a call at the table naming the bound (one while it waits).
DROP FUNCTION private.diner_limit_reached(public.tables, text);
CREATE FUNCTION private.diner_limit_reached(p_table public.tables, p_bound jsonb) RETURNS jsonb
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
    'order', CASE WHEN open_session IS NULL THEN NULL ELSE private.diner_order(open_session) END);
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  GET STACKED DIAGNOSTICS detail = PG_EXCEPTION_DETAIL;
  RETURN private.refusal(SQLERRM, detail);
END $$;

CREATE OR REPLACE FUNCTION public.diner_get_order(p_token text, p_session_id uuid)
RETURNS jsonb LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  tbl public.tables%ROWTYPE;
  detail text;
BEGIN
  tbl := private.table_by_token(p_token);
  IF p_session_id IS NOT NULL AND private.open_session_of(tbl) IS DISTINCT FROM p_session_id
     AND EXISTS (SELECT 1 FROM public.table_sessions s WHERE s.id = p_session_id AND s.table_id = tbl.id) THEN
    RETURN jsonb_build_object('success', true, 'ended', true, 'order', private.diner_order(p_session_id));
  END IF;
  PERFORM private.check_diner_session(tbl, p_session_id);
  RETURN jsonb_build_object('success', true, 'table_id', tbl.id, 'session_id', p_session_id,
                            'order', private.diner_order(p_session_id));
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  GET STACKED DIAGNOSTICS detail = PG_EXCEPTION_DETAIL;
  RETURN private.refusal(SQLERRM, detail);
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

CREATE OR REPLACE FUNCTION public.merchant_create_order(p_table_id uuid, p_items jsonb, p_kitchen_notes text DEFAULT '')
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE detail text;
BEGIN
  IF auth.merchant_id() IS NULL THEN
    RETURN private.failure('No store for this account');
  END IF;
  IF p_table_id IS NULL THEN
    RETURN private.failure('Missing tableId');
  END IF;
  RETURN private.add_round(p_table_id, auth.merchant_id(), private.price_lines(auth.merchant_id(), p_items),
                           p_kitchen_notes, false);
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  GET STACKED DIAGNOSTICS detail = PG_EXCEPTION_DETAIL;
  RETURN private.refusal(SQLERRM, detail);
END $$;

REVOKE ALL ON FUNCTION private.reject(text, text, jsonb), private.failure(text, text, jsonb),
  private.refusal(text, text), private.diner_unavailable_lines(uuid, jsonb),
  private.diner_round_bounds(public.tables, jsonb, integer), private.diner_limit_reached(public.tables, jsonb)
  FROM PUBLIC;
