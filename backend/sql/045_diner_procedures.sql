-- What a diner's phone may do, knowing only the token printed in the table's QR code: read the
-- table and its menu, order in rounds, and call staff. The caller is anonymous, so every procedure
-- finds the store through the token and touches nothing outside that table and its store.

CREATE OR REPLACE FUNCTION private.table_by_token(p_token text) RETURNS public.tables
LANGUAGE plpgsql STABLE AS $$
DECLARE tbl public.tables%ROWTYPE;
BEGIN
  IF p_token IS NULL OR length(p_token) > 64 THEN
    PERFORM private.reject('Table not found');
  END IF;
  SELECT * INTO tbl FROM public.tables
   WHERE qr_code_token = btrim(p_token) AND is_active AND deleted_at IS NULL;
  IF NOT FOUND THEN
    PERFORM private.reject('Table not found');
  END IF;
  RETURN tbl;
END $$;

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
                      'options', (SELECT coalesce(jsonb_agg(jsonb_build_object('id', o.id, 'name', o.name,
                                     'description', o.description, 'price_adjustment', o.price_adjustment,
                                     'is_default', o.is_default) ORDER BY o.sort_order, o.name), '[]')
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

-- The table's current open order, as the diner may see it (no staff-only fields).
CREATE OR REPLACE FUNCTION private.diner_order(p_session_id uuid) RETURNS jsonb
LANGUAGE sql STABLE AS $$
  SELECT jsonb_build_object('id', o.id, 'order_number', o.order_number, 'status', o.status, 'paid', o.paid,
           'subtotal', o.subtotal, 'tax_amount', o.tax_amount, 'tax_details', o.tax_details,
           'total_amount', o.total_amount, 'created_at', private.api_ts(o.created_at),
           'lines', (SELECT coalesce(jsonb_agg(jsonb_build_object('item_name', i.item_name, 'quantity', i.quantity,
                        'unit_price', i.unit_price, 'line_total', i.line_total,
                        'selected_modifiers', i.selected_modifiers, 'special_instructions', i.special_instructions,
                        'preparation_status', i.preparation_status, 'submission_round', i.submission_round)
                        ORDER BY i.submission_round, i.created_at), '[]')
                     FROM public.order_items i WHERE i.order_id = o.id))
  FROM public.orders o
  WHERE o.session_id = p_session_id AND o.status <> 'CANCELLED'
  ORDER BY o.created_at DESC LIMIT 1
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
  SELECT s.id INTO open_session FROM public.table_sessions s
   WHERE s.id = tbl.current_session_id AND s.ended_at IS NULL;
  RETURN jsonb_build_object('success', true,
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

CREATE OR REPLACE FUNCTION public.diner_submit_round(p_token text, p_items jsonb, p_notes text DEFAULT '')
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE tbl public.tables%ROWTYPE;
BEGIN
  tbl := private.table_by_token(p_token);
  RETURN private.add_round(tbl.id, tbl.merchant_id, private.price_lines(tbl.merchant_id, p_items), p_notes, true);
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  RETURN private.failure(SQLERRM);
END $$;

-- Request type as diners' apps send it: case, spaces and hyphens vary, and short aliases exist.
CREATE OR REPLACE FUNCTION private.request_type(p_text text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE t WHEN 'BILL' THEN 'REQUEST_BILL' WHEN 'WAITER' THEN 'GENERAL_SERVICE' WHEN 'WATER' THEN 'REFILL_WATER'
                WHEN 'CLEAN' THEN 'CLEAR_TABLE' WHEN 'ASSISTANCE' THEN 'ORDER_ASSISTANCE' ELSE t END
  FROM (SELECT regexp_replace(upper(btrim(coalesce(p_text, ''))), '[ -]+', '_', 'g') AS t) s
$$;

-- A call already waiting for the same thing is answered again rather than repeated.
CREATE OR REPLACE FUNCTION public.diner_call_staff(p_token text, p_request_type text, p_note text DEFAULT NULL)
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

CREATE TRIGGER service_requests_answered AFTER UPDATE OF status ON public.service_requests
  FOR EACH ROW WHEN (NEW.status = 'COMPLETED' AND OLD.status <> 'COMPLETED' AND NEW.table_id IS NOT NULL)
  EXECUTE FUNCTION private.service_request_answered();

REVOKE ALL ON FUNCTION public.diner_get_table(text), public.diner_submit_round(text, jsonb, text),
  public.diner_call_staff(text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.diner_get_table(text), public.diner_submit_round(text, jsonb, text),
  public.diner_call_staff(text, text, text) TO vorel_anon;
