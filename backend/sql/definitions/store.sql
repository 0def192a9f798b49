-- A store: its settings kept valid, creating it from a template, loading and resetting it.
-- Applied again, as a whole, whenever its text changes (after the numbered migrations, in file name
-- order): every statement must be repeatable, and a trigger or policy may name only what exists by then.

-- A time zone that PostgreSQL cannot resolve would break every order of the store later on.
CREATE OR REPLACE FUNCTION private.is_valid_timezone(p_zone text) RETURNS boolean
LANGUAGE plpgsql STABLE AS $$
BEGIN
  PERFORM now() AT TIME ZONE p_zone;
  RETURN true;
EXCEPTION WHEN invalid_parameter_value THEN
  RETURN false;
END $$;

CREATE OR REPLACE FUNCTION private.normalize_merchant() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  NEW.timezone := coalesce(nullif(btrim(NEW.timezone), ''), 'UTC');
  IF NOT private.is_valid_timezone(NEW.timezone) THEN
    RAISE EXCEPTION 'unknown time zone "%"', NEW.timezone USING ERRCODE = '22023';
  END IF;
  NEW.currency_code := upper(btrim(NEW.currency_code));
  NEW.currency := private.currency_symbol(NEW.currency_code);
  IF EXISTS (SELECT 1 FROM jsonb_array_elements(NEW.taxes) t
             WHERE jsonb_typeof(t) <> 'object'
                OR t->>'type' NOT IN ('PERCENTAGE', 'FIXED')
                OR jsonb_typeof(t->'value') <> 'number'
                OR (t->>'value')::numeric < 0) THEN
    RAISE EXCEPTION 'each tax needs a type PERCENTAGE or FIXED and a non-negative number value'
      USING ERRCODE = '22023';
  END IF;
  RETURN NEW;
END $$;

CREATE OR REPLACE TRIGGER merchants_normalize BEFORE INSERT OR UPDATE ON public.merchants
  FOR EACH ROW EXECUTE FUNCTION private.normalize_merchant();

-- A diner's table token: "VR" and 8 characters without look-alikes, unique across all stores.
CREATE OR REPLACE FUNCTION private.new_table_token() RETURNS text
LANGUAGE plpgsql VOLATILE AS $$
DECLARE token text;
BEGIN
  LOOP
    token := 'VR' || private.random_text('ABCDEFGHJKLMNPQRSTUVWXYZabcdefghjkmnpqrstuvwxyz23456789', 8);
    EXIT WHEN NOT EXISTS (SELECT 1 FROM public.tables WHERE qr_code_token = token);
  END LOOP;
  RETURN token;
END $$;

CREATE OR REPLACE FUNCTION private.new_slug(p_name text) RETURNS text
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  base text := left(btrim(regexp_replace(lower(coalesce(p_name, '')), '[^a-z0-9]+', '-', 'g'), '-'), 40);
  candidate text;
BEGIN
  IF base = '' THEN base := 'store'; END IF;
  LOOP
    candidate := btrim(base, '-') || '-' || private.random_text('abcdefghijkmnpqrstuvwxyz23456789', 6);
    EXIT WHEN NOT EXISTS (SELECT 1 FROM public.merchants m WHERE m.slug = candidate);
  END LOOP;
  RETURN candidate;
END $$;

-- The merchant row as the console receives it (timestamps in wire form).
CREATE OR REPLACE FUNCTION private.merchant_json(p_merchant_id uuid) RETURNS jsonb
LANGUAGE sql STABLE AS $$
  SELECT to_jsonb(m) - 'owner_id'
         || jsonb_build_object('created_at', private.api_ts(m.created_at),
                               'updated_at', private.api_ts(m.updated_at))
  FROM public.merchants m WHERE m.id = p_merchant_id
$$;

CREATE OR REPLACE FUNCTION private.language_list(p_languages jsonb, p_default text) RETURNS jsonb
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
  IF p_languages IS NULL OR jsonb_typeof(p_languages) <> 'array' OR jsonb_array_length(p_languages) = 0 THEN
    RETURN jsonb_build_array(p_default);
  END IF;
  IF EXISTS (SELECT 1 FROM jsonb_array_elements(p_languages) l
             WHERE jsonb_typeof(l) <> 'string' OR l #>> '{}' !~ '^[A-Za-z]{2,3}(-[A-Za-z0-9]{2,8})*$') THEN
    PERFORM private.reject('Supported languages must be a list of language codes', 'languages_invalid');
  END IF;
  RETURN p_languages;
END $$;

-- Expands a template document into a store's catalogue and floor:
--   categories:      [{key, name, description, icon, color}]
--   modifier_groups: [{key, name, description, selection_type, required, min, max, options: [[name, price, is_default]]}]
--   items:           [[category key, name, description, price, flags ("B" best seller, "R" recommended, "S" spicy), [group keys]]]
--   tables:          [{section, shape, capacity, numbers: [...]}]
CREATE OR REPLACE FUNCTION private.apply_template_content(p_merchant_id uuid, p_content jsonb) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  cat jsonb;
  grp jsonb;
  itm jsonb;
  sec jsonb;
  num jsonb;
  opt jsonb;
  ord integer;
  new_id uuid;
  category_ids jsonb := '{}';
  group_ids jsonb := '{}';
BEGIN
  FOR cat, ord IN SELECT value, ordinality FROM jsonb_array_elements(coalesce(p_content->'categories', '[]')) WITH ORDINALITY LOOP
    INSERT INTO public.categories (merchant_id, default_name, default_description, sort_order, icon_name, icon_background_color)
    VALUES (p_merchant_id, cat->>'name', cat->>'description', ord, cat->>'icon', cat->>'color')
    RETURNING id INTO new_id;
    category_ids := category_ids || jsonb_build_object(cat->>'key', new_id);
  END LOOP;

  FOR grp, ord IN SELECT value, ordinality FROM jsonb_array_elements(coalesce(p_content->'modifier_groups', '[]')) WITH ORDINALITY LOOP
    INSERT INTO public.modifier_groups (merchant_id, name, description, selection_type, is_required,
                                        min_selections, max_selections, sort_order)
    VALUES (p_merchant_id, grp->>'name', grp->>'description', coalesce(grp->>'selection_type', 'single'),
            coalesce((grp->>'required')::boolean, false), coalesce((grp->>'min')::integer, 0),
            (grp->>'max')::integer, ord)
    RETURNING id INTO new_id;
    group_ids := group_ids || jsonb_build_object(grp->>'key', new_id);
    INSERT INTO public.modifier_options (group_id, name, price_adjustment, is_default, sort_order)
    SELECT new_id, o.value->>0, (o.value->>1)::numeric, coalesce((o.value->>2)::boolean, false), o.ordinality
    FROM jsonb_array_elements(grp->'options') WITH ORDINALITY o;
  END LOOP;

  FOR itm, ord IN SELECT value, ordinality FROM jsonb_array_elements(coalesce(p_content->'items', '[]')) WITH ORDINALITY LOOP
    INSERT INTO public.items (merchant_id, category_id, default_name, default_description, base_price,
                              is_best_seller, is_recommended, is_spicy, sort_order)
    VALUES (p_merchant_id, (category_ids->>(itm->>0))::uuid, itm->>1, itm->>2, (itm->>3)::numeric,
            strpos(itm->>4, 'B') > 0, strpos(itm->>4, 'R') > 0, strpos(itm->>4, 'S') > 0, ord)
    RETURNING id INTO new_id;
    INSERT INTO public.item_modifier_groups (item_id, modifier_group_id, sort_order)
    SELECT new_id, (group_ids->>(g.value #>> '{}'))::uuid, g.ordinality
    FROM jsonb_array_elements(coalesce(itm->5, '[]')) WITH ORDINALITY g;
  END LOOP;

  FOR sec IN SELECT value FROM jsonb_array_elements(coalesce(p_content->'tables', '[]')) LOOP
    FOR num IN SELECT value FROM jsonb_array_elements(sec->'numbers') LOOP
      INSERT INTO public.tables (merchant_id, table_number, local, capacity, table_shape, qr_code_token)
      VALUES (p_merchant_id, num #>> '{}', sec->>'section', (sec->>'capacity')::integer,
              coalesce(sec->>'shape', 'square'), private.new_table_token());
    END LOOP;
  END LOOP;
END $$;

-- The template's content, or an empty document for the "start fresh" id; rejects unknown ids.
CREATE OR REPLACE FUNCTION private.template_content(p_template_id uuid) RETURNS jsonb
LANGUAGE plpgsql STABLE AS $$
DECLARE doc jsonb;
BEGIN
  IF p_template_id IS NULL THEN
    PERFORM private.reject('Missing templateId', 'template_missing');
  END IF;
  IF p_template_id = 'e1b10000-0000-4000-a000-000000000000' THEN
    RETURN '{}'::jsonb;
  END IF;
  SELECT c.content INTO doc
  FROM public.merchant_templates t JOIN private.merchant_template_content c ON c.template_id = t.id
  WHERE t.id = p_template_id AND t.is_active;
  IF doc IS NULL THEN
    PERFORM private.reject('Template not found', 'template_not_found');
  END IF;
  RETURN doc;
END $$;

CREATE OR REPLACE FUNCTION public.get_merchant_init_data(p_auth_user_id uuid)
RETURNS jsonb LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE store uuid;
BEGIN
  IF auth.uid() IS NULL OR p_auth_user_id IS DISTINCT FROM auth.uid() THEN
    RETURN private.failure('Not allowed to read this account');
  END IF;
  SELECT u.merchant_id INTO store FROM auth.users u WHERE u.id = auth.uid();
  RETURN jsonb_build_object('success', true, 'merchant', private.merchant_json(store));
END $$;
REVOKE ALL ON FUNCTION public.get_merchant_init_data(uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.get_merchant_init_data(uuid) TO vorel_authenticated;

-- Soft removal, so that consoles drop the old rows on their next down-sync.
CREATE OR REPLACE FUNCTION private.clear_store(p_merchant_id uuid) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM public.orders WHERE merchant_id = p_merchant_id;
  UPDATE public.tables SET current_session_id = NULL WHERE merchant_id = p_merchant_id;
  DELETE FROM public.table_sessions WHERE merchant_id = p_merchant_id;
  DELETE FROM private.order_number_counters WHERE merchant_id = p_merchant_id;
  UPDATE public.service_requests SET deleted_at = now()
   WHERE merchant_id = p_merchant_id AND deleted_at IS NULL;
  DELETE FROM public.item_modifier_groups l USING public.items i
   WHERE l.item_id = i.id AND i.merchant_id = p_merchant_id;
  UPDATE public.modifier_options o SET is_active = false, deleted_at = now()
    FROM public.modifier_groups g
   WHERE o.group_id = g.id AND g.merchant_id = p_merchant_id AND o.deleted_at IS NULL;
  UPDATE public.items SET is_active = false, deleted_at = now()
   WHERE merchant_id = p_merchant_id AND deleted_at IS NULL;
  UPDATE public.modifier_groups SET is_active = false, deleted_at = now()
   WHERE merchant_id = p_merchant_id AND deleted_at IS NULL;
  UPDATE public.categories SET is_active = false, deleted_at = now()
   WHERE merchant_id = p_merchant_id AND deleted_at IS NULL;
  UPDATE public.tables SET is_active = false, deleted_at = now(), status = 'AVAILABLE',
                           locked_at = NULL, locked_by = NULL
   WHERE merchant_id = p_merchant_id AND deleted_at IS NULL;
END $$;

CREATE OR REPLACE FUNCTION public.reset_my_store(p_template_id uuid, p_restaurant_type text DEFAULT 'Restaurant',
    p_language_code text DEFAULT 'en-US', p_supported_languages jsonb DEFAULT '["en-US"]')
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  store public.merchants%ROWTYPE;
  v_content jsonb;
  v_language text := coalesce(nullif(btrim(p_language_code), ''), 'en-US');
  detail text;
BEGIN
  SELECT m.* INTO store FROM public.merchants m JOIN auth.users u ON u.merchant_id = m.id
   WHERE u.id = auth.uid() FOR UPDATE OF m;
  IF NOT FOUND THEN
    RETURN private.failure('No store to reset', 'no_store_to_reset');
  END IF;
  IF store.created_at < now() - interval '7 days' THEN
    RETURN private.failure('This store was created more than 7 days ago and can no longer be reset. Please contact dantro support.',
                           'store_reset_expired', jsonb_build_object('n', 7));
  END IF;
  v_content := private.template_content(p_template_id);

  PERFORM private.clear_store(store.id);
  UPDATE public.merchants
     SET restaurant_type = coalesce(nullif(btrim(p_restaurant_type), ''), 'Restaurant'),
         default_language_code = v_language,
         supported_languages = private.language_list(p_supported_languages, v_language)
   WHERE id = store.id;
  PERFORM private.apply_template_content(store.id, v_content);

  RETURN jsonb_build_object('success', true, 'merchant_id', store.id, 'merchant', private.merchant_json(store.id));
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  GET STACKED DIAGNOSTICS detail = PG_EXCEPTION_DETAIL;
  RETURN private.refusal(SQLERRM, detail);
END $$;
REVOKE ALL ON FUNCTION public.reset_my_store(uuid, text, text, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.reset_my_store(uuid, text, text, jsonb) TO vorel_authenticated;

-- merchants.currency is the symbol the dashboard and the floor panel show; it follows currency_code
-- so a store that switches to EUR shows "€" everywhere, whatever the client wrote into it.
CREATE OR REPLACE FUNCTION private.currency_symbol(p_code text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE upper(p_code)
    WHEN 'EUR' THEN '€' WHEN 'GBP' THEN '£' WHEN 'CNY' THEN '¥' WHEN 'JPY' THEN '¥' WHEN 'KRW' THEN '₩'
    ELSE '$' END
$$;

-- Stores written before the symbol followed the code. It needs the function above, so it runs here
-- rather than in a numbered migration; once every row is in step it changes nothing.
UPDATE public.merchants SET currency = private.currency_symbol(currency_code)
 WHERE currency IS DISTINCT FROM private.currency_symbol(currency_code);

CREATE OR REPLACE FUNCTION public.apply_merchant_template(p_template_id uuid, p_restaurant_type text DEFAULT 'Restaurant',
    p_language_code text DEFAULT 'en-US', p_supported_languages jsonb DEFAULT '["en-US"]',
    p_currency_code text DEFAULT 'USD', p_timezone text DEFAULT 'UTC')
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  account auth.users%ROWTYPE;
  v_content jsonb;
  store uuid;
  v_language text := coalesce(nullif(btrim(p_language_code), ''), 'en-US');
  v_currency text := upper(coalesce(nullif(btrim(p_currency_code), ''), 'USD'));
  v_zone text := coalesce(nullif(btrim(p_timezone), ''), 'UTC');
  store_name text;
  detail text;
BEGIN
  IF auth.uid() IS NULL THEN
    RETURN private.failure('Sign in to create a store', 'sign_in_required');
  END IF;
  IF v_currency !~ '^[A-Z]{3}$' THEN
    RETURN private.failure('Unknown currency', 'unknown_currency');
  END IF;
  IF NOT private.is_valid_timezone(v_zone) THEN
    RETURN private.failure('Unknown time zone', 'unknown_time_zone');
  END IF;
  SELECT * INTO account FROM auth.users WHERE id = auth.uid() FOR UPDATE;
  IF NOT FOUND THEN
    RETURN private.failure('Account not found', 'account_not_found');
  END IF;
  IF account.merchant_id IS NOT NULL THEN
    RETURN private.failure('This account already has a store', 'account_has_store');
  END IF;
  v_content := private.template_content(p_template_id);
  store_name := coalesce(nullif(btrim(account.raw_user_meta_data->>'restaurant_name'), ''), 'My Restaurant');

  INSERT INTO public.merchants (owner_id, name, business_name, slug, restaurant_type, email,
                                default_language_code, supported_languages, currency_code, timezone)
  VALUES (account.id, store_name, store_name, private.new_slug(store_name),
          coalesce(nullif(btrim(p_restaurant_type), ''), 'Restaurant'), account.email, v_language,
          private.language_list(p_supported_languages, v_language), v_currency, v_zone)
  RETURNING id INTO store;
  UPDATE auth.users SET merchant_id = store, updated_at = now() WHERE id = account.id;
  PERFORM private.apply_template_content(store, v_content);

  RETURN jsonb_build_object('success', true, 'merchant_id', store, 'merchant', private.merchant_json(store));
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  GET STACKED DIAGNOSTICS detail = PG_EXCEPTION_DETAIL;
  RETURN private.refusal(SQLERRM, detail);
END $$;
REVOKE ALL ON FUNCTION public.apply_merchant_template(uuid, text, text, jsonb, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.apply_merchant_template(uuid, text, text, jsonb, text, text) TO vorel_authenticated;
