-- A line's course: the one staff chose for it while taking the order, else its item's own, else its
-- category's. A course no longer in the store's list counts as none, as a station does. Only staff
-- choose: a diner's lines are priced without a course and take the store's defaults.
DROP FUNCTION private.line_course(uuid, uuid);
CREATE FUNCTION private.line_course(p_merchant uuid, p_item uuid, p_chosen text) RETURNS jsonb
LANGUAGE sql STABLE AS $$
  SELECT s.value || jsonb_build_object('rank', s.rank)
    FROM public.items i
    LEFT JOIN public.categories c ON c.id = i.category_id
    JOIN public.merchants m ON m.id = p_merchant
    CROSS JOIN LATERAL jsonb_array_elements(m.courses) WITH ORDINALITY s(value, rank)
   WHERE i.id = p_item
     AND s.value->>'id' = coalesce(nullif(p_chosen, ''), nullif(i.course_id, ''), nullif(c.course_id, ''))
   LIMIT 1
$$;

-- The course a line comes in with is the staff's choice, checked against the store's list before it
-- gets here; whatever it was, the line leaves with the store's name and rank for it.
CREATE OR REPLACE FUNCTION private.route_order_line() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  store uuid;
  station jsonb;
  course jsonb;
BEGIN
  IF NEW.item_id IS NOT NULL THEN
    store := (SELECT merchant_id FROM public.orders WHERE id = NEW.order_id);
    station := private.line_station(store, NEW.item_id);
    course := private.line_course(store, NEW.item_id, NEW.course_id);
  END IF;
  NEW.station_id := station->>'id';
  NEW.station_name := station->>'name';
  NEW.course_id := course->>'id';
  NEW.course_name := course->>'name';
  NEW.course_rank := (course->>'rank')::integer;
  NEW.course_held := false;
  NEW.course_fired_at := NULL;
  RETURN NEW;
END $$;

-- Staff lines: priced as every line is, each carrying the course staff chose for it, if any, which
-- must be one of the store's courses.
CREATE FUNCTION private.staff_lines(p_merchant_id uuid, p_items jsonb) RETURNS jsonb
LANGUAGE plpgsql STABLE AS $$
DECLARE
  priced jsonb := private.price_lines(p_merchant_id, p_items);
  entry jsonb;
  n integer;
  chosen text;
  lines jsonb := '[]';
BEGIN
  FOR entry, n IN SELECT value, ordinality::integer FROM jsonb_array_elements(p_items) WITH ORDINALITY LOOP
    IF entry->'course_id' IS NOT NULL AND jsonb_typeof(entry->'course_id') NOT IN ('string', 'null') THEN
      PERFORM private.reject(format('Line %s: the course must be a course id', n));
    END IF;
    chosen := nullif(btrim(coalesce(entry->>'course_id', '')), '');
    IF chosen IS NOT NULL AND NOT EXISTS (
         SELECT 1 FROM public.merchants m, jsonb_array_elements(m.courses) s
          WHERE m.id = p_merchant_id AND s->>'id' = chosen) THEN
      PERFORM private.reject(format('Line %s: "%s" is not one of this store''s courses', n, left(chosen, 60)));
    END IF;
    lines := lines || jsonb_build_array(priced->(n - 1) || jsonb_build_object('course_id', chosen));
  END LOOP;
  RETURN lines;
END $$;

CREATE OR REPLACE FUNCTION private.add_round(p_table_id uuid, p_merchant_id uuid, p_lines jsonb,
                                             p_kitchen_notes text, p_by_diner boolean)
RETURNS jsonb LANGUAGE plpgsql AS $$
DECLARE
  tbl public.tables%ROWTYPE;
  store public.merchants%ROWTYPE;
  v_session uuid;
  ord public.orders%ROWTYPE;
  v_round integer;
  local_now timestamp;
  notes text := nullif(btrim(coalesce(p_kitchen_notes, '')), '');
BEGIN
  IF length(notes) > 1000 THEN
    PERFORM private.reject('Kitchen notes are limited to 1000 characters');
  END IF;
  SELECT * INTO tbl FROM public.tables
   WHERE id = p_table_id AND merchant_id = p_merchant_id AND is_active AND deleted_at IS NULL FOR UPDATE;
  IF NOT FOUND THEN
    PERFORM private.reject('Table not found');
  END IF;
  v_session := private.open_session(tbl);

  SELECT * INTO ord FROM public.orders o
   WHERE o.session_id = v_session AND o.status IN ('PENDING', 'CONFIRMED') AND NOT o.paid
   ORDER BY o.created_at DESC LIMIT 1 FOR UPDATE;
  IF FOUND THEN
    SELECT coalesce(max(submission_round), 0) + 1 INTO v_round FROM public.order_items WHERE order_id = ord.id;
    UPDATE public.orders
       SET status = CASE WHEN p_by_diner AND status = 'CONFIRMED' THEN 'PENDING' ELSE status END,
           kitchen_notes = CASE WHEN notes IS NULL THEN kitchen_notes
                                ELSE concat_ws(E'\n', kitchen_notes, notes) END,
           round_notes = CASE WHEN notes IS NULL THEN round_notes
                              ELSE round_notes || jsonb_build_object(v_round::text, notes) END
     WHERE id = ord.id RETURNING * INTO ord;
  ELSE
    SELECT * INTO store FROM public.merchants WHERE id = p_merchant_id;
    local_now := now() AT TIME ZONE store.timezone;
    INSERT INTO public.orders (merchant_id, table_id, table_number, session_id, order_number, business_date,
                               kitchen_notes, round_notes)
    VALUES (p_merchant_id, tbl.id, tbl.table_number, v_session,
            private.next_order_number(store, local_now), local_now::date, notes,
            CASE WHEN notes IS NULL THEN '{}'::jsonb ELSE jsonb_build_object('1', notes) END)
    RETURNING * INTO ord;
    v_round := 1;
  END IF;

  INSERT INTO public.order_items (order_id, item_id, item_name, item_image_url, quantity, unit_price, line_total,
                                  selected_modifiers, special_instructions, submission_round, course_id)
  SELECT ord.id, (l->>'item_id')::uuid, l->>'item_name', l->>'item_image_url', (l->>'quantity')::integer,
         (l->>'unit_price')::numeric, (l->>'line_total')::numeric, l->'selected_modifiers',
         l->>'special_instructions', v_round, l->>'course_id'
  FROM jsonb_array_elements(p_lines) l;
  PERFORM private.recompute_order(ord.id);

  RETURN jsonb_build_object('success', true, 'id', ord.id, 'order_id', ord.id, 'order_number', ord.order_number,
                            'submission_round', v_round, 'status', ord.status, 'session_id', v_session);
END $$;

CREATE OR REPLACE FUNCTION public.merchant_create_order(p_table_id uuid, p_items jsonb, p_kitchen_notes text DEFAULT '')
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  IF auth.merchant_id() IS NULL THEN
    RETURN private.failure('No store for this account');
  END IF;
  IF p_table_id IS NULL THEN
    RETURN private.failure('Missing tableId');
  END IF;
  RETURN private.add_round(p_table_id, auth.merchant_id(), private.staff_lines(auth.merchant_id(), p_items),
                           p_kitchen_notes, false);
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  RETURN private.failure(SQLERRM);
END $$;
