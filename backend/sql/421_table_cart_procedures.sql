-- The table's shared cart: every phone at the table adds to, changes and sends the same cart, and
-- every page of the session hears each change through the gateway. Each write locks the table row, as
-- a round does, so cart writes and sends of one table run one after another.

-- The cart as every phone sees it; a line names its adder by number only.
CREATE FUNCTION private.diner_cart(p_session_id uuid) RETURNS jsonb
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
CREATE FUNCTION private.cart_touched(p_merchant_id uuid, p_session_id uuid) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE private.table_carts SET version = version + 1, updated_at = now() WHERE session_id = p_session_id;
  PERFORM private.gateway_notify('CART_CHANGED', p_merchant_id, p_session_id);
END $$;

-- This phone's number in the session's cart, given at its first line. The phone's id is a random
-- text the page keeps; it never leaves the server.
CREATE FUNCTION private.cart_phone(p_session_id uuid, p_phone text) RETURNS integer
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

CREATE FUNCTION private.cart_answer(p_table public.tables, p_session_id uuid) RETURNS jsonb
LANGUAGE sql STABLE AS $$
  SELECT jsonb_build_object('success', true, 'table_id', p_table.id, 'session_id', p_session_id,
                            'cart', private.diner_cart(p_session_id))
$$;

-- A session that ends (paid, cancelled, reset or merged away) takes its unsent cart with it: the next
-- party at the table starts with an empty one.
CREATE FUNCTION private.session_ended_drop_cart() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  DELETE FROM private.table_carts c USING new_rows n, old_rows o
   WHERE n.id = o.id AND n.ended_at IS NOT NULL AND o.ended_at IS NULL AND c.session_id = n.id;
  RETURN NULL;
END $$;
CREATE TRIGGER session_ended_drop_cart AFTER UPDATE ON public.table_sessions
  REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows
  FOR EACH STATEMENT EXECUTE FUNCTION private.session_ended_drop_cart();
REVOKE ALL ON FUNCTION private.session_ended_drop_cart() FROM PUBLIC;

-- Adds a line ({item_id, quantity, modifiers: [{option_ids}], special_instructions}) to the table's
-- cart, opening the table's session when there is none, as a first round would. The same phone adding
-- the same item with the same choices and note adds to its line.
CREATE FUNCTION public.diner_cart_add(p_token text, p_line jsonb, p_phone text, p_session_id uuid DEFAULT NULL)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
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
    RETURN private.diner_limit_reached(tbl, format('A line may hold at most %s', quantity_limit));
  END IF;

  v_session := private.open_session(tbl);
  INSERT INTO private.table_carts (session_id, merchant_id) VALUES (v_session, tbl.merchant_id)
  ON CONFLICT (session_id) DO NOTHING;
  IF coalesce((SELECT sum(length(l.note)) FROM private.cart_lines l WHERE l.session_id = v_session), 0)
     + coalesce(length(v_note), 0) > notes_limit THEN
    RETURN private.diner_limit_reached(tbl, format('The notes of a table are limited to %s characters', notes_limit));
  END IF;
  you := private.cart_phone(v_session, p_phone);
  UPDATE private.cart_lines l SET quantity = least(l.quantity + qty, quantity_limit)
   WHERE l.session_id = v_session AND l.phone_number = you AND l.item_id = (priced->>'item_id')::uuid
     AND l.option_ids = options AND l.note IS NOT DISTINCT FROM v_note
  RETURNING l.id INTO line_id;
  IF NOT FOUND THEN
    IF (SELECT count(*) FROM private.cart_lines l WHERE l.session_id = v_session) >= lines_limit THEN
      RETURN private.diner_limit_reached(tbl, format('The table''s cart is limited to %s lines', lines_limit));
    END IF;
    INSERT INTO private.cart_lines (session_id, item_id, option_ids, quantity, note, phone_number)
    VALUES (v_session, (priced->>'item_id')::uuid, options, qty, v_note, you)
    RETURNING id INTO line_id;
  END IF;
  PERFORM private.cart_touched(tbl.merchant_id, v_session);
  RETURN private.cart_answer(tbl, v_session) || jsonb_build_object('you', you, 'line_id', line_id);
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  -- One line is checked, so "Line 1:" says nothing to the diner.
  RETURN private.failure(CASE WHEN SQLERRM LIKE 'Line 1: %' THEN upper(substr(SQLERRM, 9, 1)) || substr(SQLERRM, 10)
                              ELSE SQLERRM END);
END $$;

-- Sets a line's quantity; 0 removes it (removing a line already gone changes nothing). Any phone at
-- the table may change any line: the cart is the table's.
CREATE FUNCTION public.diner_cart_set_quantity(p_token text, p_line_id uuid, p_quantity integer,
                                               p_session_id uuid DEFAULT NULL)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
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
    RETURN private.diner_limit_reached(tbl, format('A line may hold at most %s', quantity_limit));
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
  RETURN private.failure(SQLERRM);
END $$;

-- Sends the cart as the session's next round, once: the phone names the cart's version it showed,
-- so a second send of the same cart (another phone's, at the same moment) finds the version moved on
-- and sends nothing. Lines the phone showed as no longer served (`p_leave_out`) leave the cart with
-- the round; any other line the menu no longer serves refuses the send, naming it.
CREATE FUNCTION public.diner_send_cart(p_token text, p_version bigint, p_leave_out uuid[] DEFAULT '{}',
                                       p_session_id uuid DEFAULT NULL)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  tbl public.tables%ROWTYPE;
  v_session uuid;
  v_version bigint;
  items jsonb;
  bound text;
  gone text;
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
    PERFORM private.reject(format('No longer available: %s', gone));
  END IF;
  sent := private.add_round(tbl.id, tbl.merchant_id, private.price_lines(tbl.merchant_id, items), '', true);
  DELETE FROM private.cart_lines l WHERE l.session_id = v_session;
  PERFORM private.cart_touched(tbl.merchant_id, v_session);
  RETURN sent || jsonb_build_object('table_id', tbl.id, 'cart', private.diner_cart(v_session));
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  RETURN private.failure(SQLERRM);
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
    PERFORM private.reject('No items');
  END IF;
  IF jsonb_array_length(p_items) > 100 THEN
    PERFORM private.reject('Too many lines in one order (100 at most)');
  END IF;
  FOR entry, n IN SELECT value, ordinality::integer FROM jsonb_array_elements(p_items) WITH ORDINALITY LOOP
    IF jsonb_typeof(entry) <> 'object' OR NOT private.is_uuid(entry->>'item_id') THEN
      PERFORM private.reject(format('Line %s: missing or invalid item_id', n));
    END IF;
    IF coalesce(jsonb_typeof(entry->'quantity'), '') <> 'number' THEN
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
      PERFORM private.reject(format('Line %s: item not found', n));
    END IF;
    IF NOT item.is_available THEN
      PERFORM private.reject(format('"%s" is sold out', item.default_name));
    END IF;
    modifiers := private.priced_modifiers(item, private.chosen_options(entry->'modifiers', n), n);
    SELECT item.base_price + coalesce(sum((m->>'price_adjustment')::numeric), 0) INTO unit
    FROM jsonb_array_elements(modifiers) m;
    IF unit < 0 THEN
      PERFORM private.reject(format('Line %s: the chosen options make "%s" cost less than nothing', n, item.default_name));
    END IF;
    note := nullif(btrim(coalesce(entry->>'special_instructions', entry->>'notes', '')), '');
    IF length(note) > 500 THEN
      PERFORM private.reject(format('Line %s: special instructions are limited to 500 characters', n));
    END IF;
    lines := lines || jsonb_build_object('item_id', item.id, 'item_name', item.default_name,
      'item_image_url', item.image_large_url, 'quantity', qty::integer, 'unit_price', unit,
      'line_total', unit * qty, 'selected_modifiers', modifiers, 'special_instructions', note);
  END LOOP;
  RETURN lines;
END $$;

-- The table and the session's order as before, with the session's cart.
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
    'order', CASE WHEN open_session IS NULL THEN NULL ELSE private.diner_order(open_session) END,
    'cart', CASE WHEN open_session IS NULL THEN NULL ELSE private.diner_cart(open_session) END);
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  RETURN private.failure(SQLERRM);
END $$;

CREATE OR REPLACE FUNCTION public.diner_get_order(p_token text, p_session_id uuid)
RETURNS jsonb LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE tbl public.tables%ROWTYPE;
BEGIN
  tbl := private.table_by_token(p_token);
  IF p_session_id IS NOT NULL AND private.open_session_of(tbl) IS DISTINCT FROM p_session_id
     AND EXISTS (SELECT 1 FROM public.table_sessions s WHERE s.id = p_session_id AND s.table_id = tbl.id) THEN
    RETURN jsonb_build_object('success', true, 'ended', true, 'order', private.diner_order(p_session_id));
  END IF;
  PERFORM private.check_diner_session(tbl, p_session_id);
  RETURN jsonb_build_object('success', true, 'table_id', tbl.id, 'session_id', p_session_id,
                            'order', private.diner_order(p_session_id), 'cart', private.diner_cart(p_session_id));
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  RETURN private.failure(SQLERRM);
END $$;

REVOKE ALL ON FUNCTION private.diner_cart(uuid), private.cart_touched(uuid, uuid), private.cart_phone(uuid, text),
  private.cart_answer(public.tables, uuid) FROM PUBLIC;
REVOKE ALL ON FUNCTION public.diner_cart_add(text, jsonb, text, uuid),
  public.diner_cart_set_quantity(text, uuid, integer, uuid), public.diner_send_cart(text, bigint, uuid[], uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.diner_cart_add(text, jsonb, text, uuid),
  public.diner_cart_set_quantity(text, uuid, integer, uuid), public.diner_send_cart(text, bigint, uuid[], uuid) TO vorel_anon;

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
