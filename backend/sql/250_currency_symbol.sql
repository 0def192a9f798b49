-- merchants.currency is the symbol the dashboard and the floor panel show; it follows currency_code
-- so a store that switches to EUR shows "€" everywhere, whatever the client wrote into it.

CREATE OR REPLACE FUNCTION private.currency_symbol(p_code text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE upper(p_code)
    WHEN 'EUR' THEN '€' WHEN 'GBP' THEN '£' WHEN 'CNY' THEN '¥' WHEN 'JPY' THEN '¥' WHEN 'KRW' THEN '₩'
    ELSE '$' END
$$;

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

UPDATE public.merchants SET currency = private.currency_symbol(currency_code)
 WHERE currency IS DISTINCT FROM private.currency_symbol(currency_code);
