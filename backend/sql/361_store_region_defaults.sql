-- A new store starts in the currency and time zone its owner's region implies: the console sends them
-- with the template. Both are optional, so older callers still get a dollar store in UTC.
DROP FUNCTION public.apply_merchant_template(uuid, text, text, jsonb);
CREATE FUNCTION public.apply_merchant_template(p_template_id uuid, p_restaurant_type text DEFAULT 'Restaurant',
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
BEGIN
  IF auth.uid() IS NULL THEN
    RETURN private.failure('Sign in to create a store');
  END IF;
  IF v_currency !~ '^[A-Z]{3}$' THEN
    RETURN private.failure('Unknown currency');
  END IF;
  IF NOT private.is_valid_timezone(v_zone) THEN
    RETURN private.failure('Unknown time zone');
  END IF;
  SELECT * INTO account FROM auth.users WHERE id = auth.uid() FOR UPDATE;
  IF NOT FOUND THEN
    RETURN private.failure('Account not found');
  END IF;
  IF account.merchant_id IS NOT NULL THEN
    RETURN private.failure('This account already has a store');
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
  RETURN private.failure(SQLERRM);
END $$;

REVOKE ALL ON FUNCTION public.apply_merchant_template(uuid, text, text, jsonb, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.apply_merchant_template(uuid, text, text, jsonb, text, text) TO vorel_authenticated;
