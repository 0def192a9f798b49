-- Orders: pricing from the catalogue, ordering rounds within a table session, numbering, taxes,
-- status changes and who cancelled what.
-- Applied again, as a whole, whenever its text changes (after the numbered migrations, in file name
-- order): every statement must be repeatable, and a trigger or policy may name only what exists by then.

-- Tax lines of a store applied to a base: a PERCENTAGE value below 1 is a fraction (0.08 = 8 %);
-- any other type is a fixed amount. Amounts are rounded to cents.
CREATE OR REPLACE FUNCTION private.tax_lines(p_taxes jsonb, p_base numeric) RETURNS jsonb
LANGUAGE sql IMMUTABLE AS $$
  SELECT coalesce(jsonb_agg(t.tax || jsonb_build_object('amount',
           CASE WHEN t.tax->>'type' = 'PERCENTAGE'
                THEN round(p_base * CASE WHEN t.v > 0 AND t.v < 1 THEN t.v * 100 ELSE t.v END / 100, 2)
                ELSE round(t.v, 2) END) ORDER BY t.ord), '[]'::jsonb)
  FROM (SELECT e.value AS tax, e.ordinality AS ord,
               CASE WHEN jsonb_typeof(e.value->'value') = 'number' THEN (e.value->>'value')::numeric
                    WHEN e.value->>'value' ~ '^\s*[0-9]+(\.[0-9]+)?\s*$' THEN (e.value->>'value')::numeric
                    ELSE 0 END AS v
        FROM jsonb_array_elements(CASE WHEN jsonb_typeof(p_taxes) = 'array' THEN p_taxes ELSE '[]' END)
             WITH ORDINALITY e) t
  WHERE p_base > 0
$$;

-- Stored amounts of an order, from its lines that are not cancelled and the store's taxes.
CREATE OR REPLACE FUNCTION private.recompute_order(p_order_id uuid) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  base numeric(12,2);
  lines jsonb;
  tax numeric(12,2);
BEGIN
  SELECT coalesce(sum(line_total) FILTER (WHERE preparation_status <> 'CANCELLED'), 0) INTO base
  FROM public.order_items WHERE order_id = p_order_id;
  SELECT private.tax_lines(m.taxes, base) INTO lines
  FROM public.orders o JOIN public.merchants m ON m.id = o.merchant_id WHERE o.id = p_order_id;
  SELECT coalesce(sum((l->>'amount')::numeric), 0) INTO tax FROM jsonb_array_elements(lines) l;
  UPDATE public.orders
     SET subtotal = base, tax_details = lines, tax_amount = tax, total_amount = base + tax
   WHERE id = p_order_id
     AND (subtotal, tax_details, tax_amount, total_amount) IS DISTINCT FROM (base, lines, tax, base + tax);
END $$;

CREATE OR REPLACE FUNCTION private.order_items_changed() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  PERFORM private.recompute_order(coalesce(NEW.order_id, OLD.order_id));
  RETURN NULL;
END $$;

-- New lines are priced by the procedure that adds them; later changes (a cancelled line) re-price here.
CREATE OR REPLACE TRIGGER order_items_reprice AFTER UPDATE OF preparation_status, line_total OR DELETE ON public.order_items
  FOR EACH ROW EXECUTE FUNCTION private.order_items_changed();

-- The order as the console receives it: all columns, wire timestamps, lines embedded by round.
CREATE OR REPLACE FUNCTION private.order_json(p_order_id uuid) RETURNS jsonb
LANGUAGE sql STABLE AS $$
  SELECT to_jsonb(o) || jsonb_build_object(
           'created_at', private.api_ts(o.created_at), 'updated_at', private.api_ts(o.updated_at),
           'confirmed_at', private.api_ts(o.confirmed_at), 'completed_at', private.api_ts(o.completed_at),
           'cancelled_at', private.api_ts(o.cancelled_at),
           'order_items', (SELECT coalesce(jsonb_agg(to_jsonb(i) || jsonb_build_object(
                                     'submitted_at', private.api_ts(i.submitted_at),
                                     'created_at', private.api_ts(i.created_at),
                                     'updated_at', private.api_ts(i.updated_at))
                                   ORDER BY i.submission_round, i.created_at, i.id), '[]'::jsonb)
                           FROM public.order_items i WHERE i.order_id = o.id))
  FROM public.orders o WHERE o.id = p_order_id
$$;

-- "VRL-" and the local time to the millisecond (TIMESTAMP), or the business day and its running
-- count (SEQUENTIAL). Serialised per store so that concurrent orders never share a number.
CREATE OR REPLACE FUNCTION private.next_order_number(p_merchant public.merchants, p_local timestamp)
RETURNS text LANGUAGE plpgsql AS $$
DECLARE
  candidate text;
  counter integer;
  stamp timestamp := p_local;
BEGIN
  PERFORM pg_advisory_xact_lock(hashtextextended('order_number:' || p_merchant.id::text, 0));
  LOOP
    IF p_merchant.order_number_type = 'SEQUENTIAL' THEN
      INSERT INTO private.order_number_counters AS c (merchant_id, business_date, last_value)
      VALUES (p_merchant.id, p_local::date, 1)
      ON CONFLICT (merchant_id, business_date) DO UPDATE SET last_value = c.last_value + 1
      RETURNING last_value INTO counter;
      candidate := 'VRL-' || to_char(p_local, 'YYYYMMDD') || '-' || counter;
    ELSE
      candidate := 'VRL-' || to_char(stamp, 'YYYYMMDDHH24MISSMS');
      stamp := stamp + interval '1 millisecond';
    END IF;
    EXIT WHEN NOT EXISTS (SELECT 1 FROM public.orders
                          WHERE merchant_id = p_merchant.id AND order_number = candidate);
  END LOOP;
  RETURN candidate;
END $$;

-- The option ids chosen for one line, flattened from [{option_ids: [...]}, ...].
CREATE OR REPLACE FUNCTION private.chosen_options(p_modifiers jsonb, p_line integer) RETURNS uuid[]
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  entry jsonb;
  id jsonb;
  chosen uuid[] := '{}';
BEGIN
  IF p_modifiers IS NULL OR jsonb_typeof(p_modifiers) = 'null' THEN
    RETURN chosen;
  END IF;
  IF jsonb_typeof(p_modifiers) <> 'array' THEN
    PERFORM private.reject(format('Line %s: modifiers must be a list', p_line));
  END IF;
  FOR entry IN SELECT value FROM jsonb_array_elements(p_modifiers) LOOP
    IF jsonb_typeof(entry) <> 'object' OR jsonb_typeof(coalesce(entry->'option_ids', '[]')) <> 'array' THEN
      PERFORM private.reject(format('Line %s: each modifier needs a list of option_ids', p_line));
    END IF;
    FOR id IN SELECT value FROM jsonb_array_elements(coalesce(entry->'option_ids', '[]')) LOOP
      IF jsonb_typeof(id) <> 'string' OR NOT private.is_uuid(id #>> '{}') THEN
        PERFORM private.reject(format('Line %s: invalid option id', p_line));
      END IF;
      IF (id #>> '{}')::uuid = ANY (chosen) THEN
        PERFORM private.reject(format('Line %s: an option was chosen twice', p_line));
      END IF;
      chosen := chosen || (id #>> '{}')::uuid;
    END LOOP;
  END LOOP;
  RETURN chosen;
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

-- A line without a quantity is refused like a wrong one (it used to reach the insert and fail there).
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
    IF coalesce(jsonb_typeof(entry->'quantity'), '') <> 'number' THEN
      PERFORM private.reject(format('Line %s: quantity must be a whole number from 1 to 999', n),
                             'line_quantity_range', jsonb_build_object('line', n, 'n', 999));
    END IF;
    qty := (entry->>'quantity')::numeric;
    IF qty <> trunc(qty) OR qty < 1 OR qty > 999 THEN
      PERFORM private.reject(format('Line %s: quantity must be a whole number from 1 to 999', n),
                             'line_quantity_range', jsonb_build_object('line', n, 'n', 999));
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
      PERFORM private.reject(format('Line %s: the chosen options make "%s" cost less than nothing', n, item.default_name),
                             'line_price_negative', jsonb_build_object('line', n, 'item', item.default_name));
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

-- The table's open session, opened when there is none (the table then becomes ACTIVE).
CREATE OR REPLACE FUNCTION private.open_session(p_table public.tables) RETURNS uuid
LANGUAGE plpgsql AS $$
DECLARE v_session uuid;
BEGIN
  SELECT s.id INTO v_session FROM public.table_sessions s
   WHERE s.id = p_table.current_session_id AND s.ended_at IS NULL;
  IF v_session IS NULL THEN
    UPDATE public.table_sessions SET ended_at = now() WHERE table_id = p_table.id AND ended_at IS NULL;
    INSERT INTO public.table_sessions (merchant_id, table_id) VALUES (p_table.merchant_id, p_table.id)
    RETURNING id INTO v_session;
  END IF;
  UPDATE public.tables
     SET current_session_id = v_session,
         status = CASE WHEN status IN ('AVAILABLE', 'RESERVED') THEN 'ACTIVE' ELSE status END,
         locked_at = CASE WHEN status = 'RESERVED' THEN NULL ELSE locked_at END,
         locked_by = CASE WHEN status = 'RESERVED' THEN NULL ELSE locked_by END
   WHERE id = p_table.id
     AND (current_session_id IS DISTINCT FROM v_session OR status IN ('AVAILABLE', 'RESERVED'));
  RETURN v_session;
END $$;

-- Adds priced lines to the session's open unpaid order as its next round, or starts a new order.
-- A diner's round on a confirmed order sends it back to PENDING so that staff see and print it.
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
    PERFORM private.reject('Kitchen notes are limited to 1000 characters', 'kitchen_notes_limit', jsonb_build_object('n', 1000));
  END IF;
  SELECT * INTO tbl FROM public.tables
   WHERE id = p_table_id AND merchant_id = p_merchant_id AND is_active AND deleted_at IS NULL FOR UPDATE;
  IF NOT FOUND THEN
    PERFORM private.reject('Table not found', 'table_not_found');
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

-- Staff lines: priced as every line is, each carrying the course staff chose for it, if any, which
-- must be one of the store's courses.
CREATE OR REPLACE FUNCTION private.staff_lines(p_merchant_id uuid, p_items jsonb) RETURNS jsonb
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
      PERFORM private.reject(format('Line %s: "%s" is not one of this store''s courses', n, left(chosen, 60)),
                             'course_not_found', jsonb_build_object('line', n));
    END IF;
    lines := lines || jsonb_build_array(priced->(n - 1) || jsonb_build_object('course_id', chosen));
  END LOOP;
  RETURN lines;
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
  RETURN private.add_round(p_table_id, auth.merchant_id(), private.staff_lines(auth.merchant_id(), p_items),
                           p_kitchen_notes, false);
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  GET STACKED DIAGNOSTICS detail = PG_EXCEPTION_DETAIL;
  RETURN private.refusal(SQLERRM, detail);
END $$;
REVOKE ALL ON FUNCTION public.merchant_create_order(uuid, jsonb, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.merchant_create_order(uuid, jsonb, text) TO vorel_authenticated;

-- Moves an order along PENDING -> CONFIRMED -> COMPLETED, or to CANCELLED from either open status.
-- Asking for the status the order already has succeeds, so a redelivered call is harmless.
CREATE OR REPLACE FUNCTION private.change_status(p_order_id uuid, p_target text, p_reason text) RETURNS jsonb
LANGUAGE plpgsql AS $$
DECLARE ord public.orders%ROWTYPE;
BEGIN
  IF p_target NOT IN ('PENDING', 'CONFIRMED', 'COMPLETED', 'CANCELLED') THEN
    RETURN private.failure(format('Unknown order status "%s"', p_target), 'unknown_order_status',
                           jsonb_build_object('status', p_target));
  END IF;
  SELECT * INTO ord FROM public.orders
   WHERE id = p_order_id AND merchant_id = auth.merchant_id() FOR UPDATE;
  IF NOT FOUND THEN
    RETURN private.failure('Order not found', 'order_not_found');
  END IF;
  IF ord.status = p_target THEN
    RETURN jsonb_build_object('success', true, 'order_id', ord.id, 'status', ord.status, 'unchanged', true,
                              'updated_at', private.api_ts(ord.updated_at));
  END IF;
  IF NOT (ord.status, p_target) IN (('PENDING', 'CONFIRMED'), ('PENDING', 'COMPLETED'), ('CONFIRMED', 'COMPLETED'),
                                    ('PENDING', 'CANCELLED'), ('CONFIRMED', 'CANCELLED')) THEN
    RETURN private.failure(format('Cannot change an order from %s to %s', ord.status, p_target), 'status_change_refused',
                           jsonb_build_object('from', ord.status, 'to', p_target));
  END IF;
  UPDATE public.orders
     SET status = p_target,
         confirmed_at = CASE WHEN p_target = 'CONFIRMED' THEN now() ELSE confirmed_at END,
         completed_at = CASE WHEN p_target = 'COMPLETED' THEN now() ELSE completed_at END,
         cancelled_at = CASE WHEN p_target = 'CANCELLED' THEN now() ELSE cancelled_at END,
         cancel_reason = CASE WHEN p_target = 'CANCELLED' THEN p_reason ELSE cancel_reason END
   WHERE id = ord.id RETURNING * INTO ord;
  RETURN jsonb_build_object('success', true, 'order_id', ord.id, 'status', ord.status,
                            'updated_at', private.api_ts(ord.updated_at));
END $$;

CREATE OR REPLACE FUNCTION public.update_order_status_safe(p_order_id uuid, p_status text)
RETURNS jsonb LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT private.change_status(p_order_id, upper(btrim(coalesce(p_status, ''))), NULL)
$$;
REVOKE ALL ON FUNCTION public.update_order_status_safe(uuid, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.update_order_status_safe(uuid, text) TO vorel_authenticated;

CREATE OR REPLACE FUNCTION public.cancel_order(p_order_id uuid, p_reason text DEFAULT NULL)
RETURNS jsonb LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT private.change_status(p_order_id, 'CANCELLED', nullif(btrim(left(p_reason, 500)), ''))
$$;
REVOKE ALL ON FUNCTION public.cancel_order(uuid, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.cancel_order(uuid, text) TO vorel_authenticated;

-- Sets the quantities of lines of an open, unpaid order ([{id, quantity}]); line totals, taxes and the
-- order's totals follow on the server. One statement, so the gateway announces the order once.
CREATE OR REPLACE FUNCTION public.update_order_item_quantities(p_order_id uuid, p_quantities jsonb)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  ord public.orders%ROWTYPE;
  entry jsonb;
  n integer;
  qty numeric;
  seen uuid[] := '{}';
  line public.order_items%ROWTYPE;
BEGIN
  SELECT * INTO ord FROM public.orders
   WHERE id = p_order_id AND merchant_id = auth.merchant_id() FOR UPDATE;
  IF NOT FOUND THEN
    RETURN private.failure('Order not found', 'order_not_found');
  END IF;
  IF ord.status IN ('COMPLETED', 'CANCELLED') THEN
    RETURN private.failure('Order completed or canceled, cannot edit.', 'order_closed');
  END IF;
  IF ord.paid OR ord.paid_base > 0 THEN
    RETURN private.failure('A paid order cannot be changed', 'order_paid_locked');
  END IF;
  IF p_quantities IS NULL OR jsonb_typeof(p_quantities) <> 'array' OR jsonb_array_length(p_quantities) = 0 THEN
    RETURN private.failure('No quantities', 'no_quantities');
  END IF;
  FOR entry, n IN SELECT value, ordinality::integer FROM jsonb_array_elements(p_quantities) WITH ORDINALITY LOOP
    IF jsonb_typeof(entry) <> 'object' OR NOT private.is_uuid(entry->>'id') OR (entry->>'id')::uuid = ANY (seen) THEN
      RETURN private.failure(format('Line %s: missing, invalid or repeated line id', n), 'line_id_invalid',
                             jsonb_build_object('line', n));
    END IF;
    qty := CASE WHEN jsonb_typeof(entry->'quantity') = 'number' THEN (entry->>'quantity')::numeric END;
    IF qty IS NULL OR qty <> trunc(qty) OR qty < 1 OR qty > 999 THEN
      RETURN private.failure(format('Line %s: quantity must be a whole number from 1 to 999', n), 'line_quantity_range',
                             jsonb_build_object('line', n, 'n', 999));
    END IF;
    SELECT * INTO line FROM public.order_items WHERE id = (entry->>'id')::uuid AND order_id = ord.id;
    IF NOT FOUND THEN
      RETURN private.failure(format('Line %s: not a line of this order', n), 'line_not_in_order',
                             jsonb_build_object('line', n));
    END IF;
    IF line.preparation_status = 'CANCELLED' THEN
      RETURN private.failure(format('"%s" is cancelled and cannot be changed', line.item_name), 'line_cancelled',
                             jsonb_build_object('item', line.item_name));
    END IF;
    seen := seen || line.id;
  END LOOP;

  UPDATE public.order_items i
     SET quantity = q.quantity, line_total = i.unit_price * q.quantity, updated_at = now()
    FROM (SELECT (e->>'id')::uuid AS id, (e->>'quantity')::numeric::integer AS quantity
          FROM jsonb_array_elements(p_quantities) e) q
   WHERE i.id = q.id AND i.order_id = ord.id AND i.quantity <> q.quantity;
  RETURN jsonb_build_object('success', true, 'order', private.order_json(ord.id));
END $$;
REVOKE ALL ON FUNCTION public.update_order_item_quantities(uuid, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.update_order_item_quantities(uuid, jsonb) TO vorel_authenticated;

-- The caller's e-mail, read with definer rights: signed-in staff cannot read the accounts table.
CREATE OR REPLACE FUNCTION private.stamp_cancellation() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  -- Separate statements: a row of one table has no field of the other.
  IF TG_TABLE_NAME = 'orders' THEN
    IF NOT (NEW.status = 'CANCELLED' AND OLD.status <> 'CANCELLED') THEN
      RETURN NEW;
    END IF;
  ELSE
    IF NOT (NEW.preparation_status = 'CANCELLED' AND OLD.preparation_status <> 'CANCELLED') THEN
      RETURN NEW;
    END IF;
    NEW.cancelled_at := now();
  END IF;
  NEW.cancelled_by := auth.uid();
  NEW.cancelled_by_name := (SELECT u.email FROM auth.users u WHERE u.id = auth.uid());
  RETURN NEW;
END $$;

-- Named to fire after the guards (triggers fire in name order), which check only what the caller sent.
CREATE OR REPLACE TRIGGER orders_stamp_cancellation BEFORE UPDATE OF status ON public.orders
  FOR EACH ROW EXECUTE FUNCTION private.stamp_cancellation();

CREATE OR REPLACE TRIGGER order_items_stamp_cancellation BEFORE UPDATE OF preparation_status ON public.order_items
  FOR EACH ROW EXECUTE FUNCTION private.stamp_cancellation();
