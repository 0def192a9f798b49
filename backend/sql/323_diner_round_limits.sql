-- What one table may send: rounds per minute, lines per round, the quantity of a line and the notes
-- of the whole session are bounded, so one phone (or a script holding a table's code) cannot flood the
-- kitchen. The bounds are the server's settings, passed with each diner call's claims (which only the
-- server sets for anonymous callers), with these defaults. A table that hits a bound is shown to staff
-- as a call for help with ordering. Notes refuse control characters and bidirectional overrides,
-- which would garble or disguise what the kitchen ticket prints.

CREATE FUNCTION private.diner_limit(p_name text, p_default integer) RETURNS integer
LANGUAGE sql STABLE AS $$
  SELECT coalesce((nullif(current_setting('request.jwt.claims', true), '')::jsonb -> 'diner_limits' ->> p_name)::integer,
                  p_default)
$$;

CREATE FUNCTION private.has_control_characters(p_text text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$
  SELECT coalesce(p_text ~ '[\x01-\x1f\x7f-\x9f\u202a-\u202e\u2066-\u2069]', false)
$$;

-- Refuses the round and leaves staff a call at the table naming the bound (one while it waits).
CREATE FUNCTION private.diner_limit_reached(p_table public.tables, p_message text) RETURNS jsonb
LANGUAGE plpgsql AS $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM public.service_requests r
                  WHERE r.table_id = p_table.id AND r.request_type_code = 'ORDER_ASSISTANCE'
                    AND r.status = 'PENDING' AND r.deleted_at IS NULL) THEN
    INSERT INTO public.service_requests (merchant_id, table_id, session_id, table_number, request_type_code, note)
    VALUES (p_table.merchant_id, p_table.id, p_table.current_session_id, p_table.table_number, 'ORDER_ASSISTANCE',
            'Ordering limit reached: ' || p_message);
    UPDATE public.tables SET status = 'SERVICE_NEEDED'
     WHERE id = p_table.id AND status NOT IN ('SERVICE_NEEDED', 'BILL_REQUESTED');
  END IF;
  RETURN private.failure(p_message);
END $$;

-- The round's own notes, once checked: the total length they add to the session.
CREATE FUNCTION private.diner_round_notes(p_items jsonb, p_notes text) RETURNS integer
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  entry jsonb;
  n integer;
  note text;
  total integer := length(btrim(coalesce(p_notes, '')));
BEGIN
  IF private.has_control_characters(p_notes) THEN
    PERFORM private.reject('The note may not contain control characters or text-direction marks');
  END IF;
  IF jsonb_typeof(p_items) <> 'array' THEN
    RETURN total;
  END IF;
  FOR entry, n IN SELECT value, ordinality::integer FROM jsonb_array_elements(p_items) WITH ORDINALITY LOOP
    note := CASE WHEN jsonb_typeof(entry) = 'object'
                 THEN coalesce(entry->>'special_instructions', entry->>'notes') END;
    IF private.has_control_characters(note) THEN
      PERFORM private.reject(format('Line %s: the note may not contain control characters or text-direction marks', n));
    END IF;
    total := total + coalesce(length(btrim(note)), 0);
  END LOOP;
  RETURN total;
END $$;

CREATE FUNCTION private.diner_round_bounds(p_table public.tables, p_items jsonb, p_notes_length integer) RETURNS text
LANGUAGE plpgsql STABLE AS $$
DECLARE
  lines_limit integer := private.diner_limit('lines_per_round', 50);
  quantity_limit integer := private.diner_limit('quantity_per_line', 99);
  rounds_limit integer := private.diner_limit('rounds_per_minute', 30);
  notes_limit integer := private.diner_limit('session_notes', 4000);
  v_session uuid := private.open_session_of(p_table);
  used integer;
BEGIN
  IF jsonb_typeof(p_items) = 'array' THEN
    IF jsonb_array_length(p_items) > lines_limit THEN
      RETURN format('A round is limited to %s lines', lines_limit);
    END IF;
    IF EXISTS (SELECT 1 FROM jsonb_array_elements(p_items) e
                WHERE jsonb_typeof(e) = 'object' AND jsonb_typeof(e->'quantity') = 'number'
                  AND (e->>'quantity')::numeric > quantity_limit) THEN
      RETURN format('A round may hold at most %s of one line', quantity_limit);
    END IF;
  END IF;
  IF v_session IS NULL THEN
    RETURN CASE WHEN p_notes_length > notes_limit
                THEN format('The notes of a table are limited to %s characters', notes_limit) END;
  END IF;
  IF (SELECT count(DISTINCT (i.order_id, i.submission_round)) FROM public.order_items i
        JOIN public.orders o ON o.id = i.order_id
       WHERE o.session_id = v_session AND i.submitted_at > now() - interval '1 minute') >= rounds_limit THEN
    RETURN format('A table can send %s rounds a minute. Please wait a moment.', rounds_limit);
  END IF;
  SELECT coalesce(sum(length(coalesce(o.kitchen_notes, ''))), 0)
         + coalesce((SELECT sum(length(i.special_instructions)) FROM public.order_items i
                       JOIN public.orders s ON s.id = i.order_id WHERE s.session_id = v_session), 0)
    INTO used FROM public.orders o WHERE o.session_id = v_session;
  IF used + p_notes_length > notes_limit THEN
    RETURN format('The notes of a table are limited to %s characters', notes_limit);
  END IF;
  RETURN NULL;
END $$;

CREATE OR REPLACE FUNCTION public.diner_submit_round(p_token text, p_items jsonb, p_notes text DEFAULT '',
                                                     p_session_id uuid DEFAULT NULL)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  tbl public.tables%ROWTYPE;
  gone text;
  bound text;
BEGIN
  SELECT * INTO tbl FROM public.tables WHERE id = (private.table_by_token(p_token)).id FOR UPDATE;
  PERFORM private.check_diner_session(tbl, p_session_id);
  bound := private.diner_round_bounds(tbl, p_items, private.diner_round_notes(p_items, p_notes));
  IF bound IS NOT NULL THEN
    RETURN private.diner_limit_reached(tbl, bound);
  END IF;
  gone := private.diner_unavailable_lines(tbl.merchant_id, p_items);
  IF gone IS NOT NULL THEN
    PERFORM private.reject(format('No longer available: %s', gone));
  END IF;
  RETURN private.add_round(tbl.id, tbl.merchant_id, private.price_lines(tbl.merchant_id, p_items), p_notes, true)
         || jsonb_build_object('table_id', tbl.id);
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  RETURN private.failure(SQLERRM);
END $$;

CREATE OR REPLACE FUNCTION public.diner_call_staff(p_token text, p_request_type text, p_note text DEFAULT NULL,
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
  IF private.has_control_characters(p_note) THEN
    RETURN private.failure('The note may not contain control characters or text-direction marks');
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

REVOKE ALL ON FUNCTION private.diner_limit(text, integer), private.has_control_characters(text),
  private.diner_limit_reached(public.tables, text), private.diner_round_notes(jsonb, text),
  private.diner_round_bounds(public.tables, jsonb, integer) FROM PUBLIC;
