-- What every area uses: the token's claims, the wire form of timestamps, the updated_at cursor, the
-- guard on server-owned fields, rejections, random text and tidy names.
-- Applied again, as a whole, whenever its text changes (after the numbered migrations, in file name
-- order): every statement must be repeatable, and a trigger or policy may name only what exists by then.

CREATE OR REPLACE FUNCTION auth.claims() RETURNS jsonb
LANGUAGE sql STABLE AS $$
  SELECT coalesce(nullif(current_setting('request.jwt.claims', true), ''), '{}')::jsonb
$$;
REVOKE ALL ON FUNCTION auth.claims() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION auth.claims() TO vorel_anon, vorel_app, vorel_authenticated;

CREATE OR REPLACE FUNCTION auth.uid() RETURNS uuid
LANGUAGE sql STABLE AS $$
  SELECT nullif(auth.claims() ->> 'sub', '')::uuid
$$;
REVOKE ALL ON FUNCTION auth.uid() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION auth.uid() TO vorel_anon, vorel_app, vorel_authenticated;

CREATE OR REPLACE FUNCTION auth.merchant_id() RETURNS uuid
LANGUAGE sql STABLE AS $$
  SELECT nullif(auth.claims() -> 'app_metadata' ->> 'merchant_id', '')::uuid
$$;
REVOKE ALL ON FUNCTION auth.merchant_id() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION auth.merchant_id() TO vorel_anon, vorel_app, vorel_authenticated;

CREATE OR REPLACE FUNCTION auth.role() RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT auth.claims() ->> 'role'
$$;
REVOKE ALL ON FUNCTION auth.role() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION auth.role() TO vorel_anon, vorel_app, vorel_authenticated;

CREATE OR REPLACE FUNCTION private.api_ts(ts timestamptz) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT to_char(ts AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"')
$$;
REVOKE ALL ON FUNCTION private.api_ts(timestamptz) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION private.api_ts(timestamptz) TO vorel_app;

-- Every row carries created_at/updated_at; updated_at, kept here, is the cursor consoles pull by.
CREATE OR REPLACE FUNCTION private.touch_updated_at() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  -- clock_timestamp, not now(): two writes in one transaction must still move the sync cursor
  NEW.updated_at := clock_timestamp();
  RETURN NEW;
END $$;

CREATE OR REPLACE TRIGGER categories_touch BEFORE INSERT OR UPDATE ON public.categories
  FOR EACH ROW EXECUTE FUNCTION private.touch_updated_at();

CREATE OR REPLACE TRIGGER category_translations_touch BEFORE INSERT OR UPDATE ON public.category_translations
  FOR EACH ROW EXECUTE FUNCTION private.touch_updated_at();

CREATE OR REPLACE TRIGGER item_modifier_groups_touch BEFORE INSERT OR UPDATE ON public.item_modifier_groups
  FOR EACH ROW EXECUTE FUNCTION private.touch_updated_at();

CREATE OR REPLACE TRIGGER item_translations_touch BEFORE INSERT OR UPDATE ON public.item_translations
  FOR EACH ROW EXECUTE FUNCTION private.touch_updated_at();

CREATE OR REPLACE TRIGGER items_touch BEFORE INSERT OR UPDATE ON public.items
  FOR EACH ROW EXECUTE FUNCTION private.touch_updated_at();

CREATE OR REPLACE TRIGGER languages_touch BEFORE INSERT OR UPDATE ON public.languages
  FOR EACH ROW EXECUTE FUNCTION private.touch_updated_at();

CREATE OR REPLACE TRIGGER merchant_pos_integrations_touch BEFORE INSERT OR UPDATE ON public.merchant_pos_integrations
  FOR EACH ROW EXECUTE FUNCTION private.touch_updated_at();

CREATE OR REPLACE TRIGGER merchant_templates_touch BEFORE INSERT OR UPDATE ON public.merchant_templates
  FOR EACH ROW EXECUTE FUNCTION private.touch_updated_at();

CREATE OR REPLACE TRIGGER merchants_touch BEFORE INSERT OR UPDATE ON public.merchants
  FOR EACH ROW EXECUTE FUNCTION private.touch_updated_at();

CREATE OR REPLACE TRIGGER modifier_groups_touch BEFORE INSERT OR UPDATE ON public.modifier_groups
  FOR EACH ROW EXECUTE FUNCTION private.touch_updated_at();

CREATE OR REPLACE TRIGGER modifier_options_touch BEFORE INSERT OR UPDATE ON public.modifier_options
  FOR EACH ROW EXECUTE FUNCTION private.touch_updated_at();

CREATE OR REPLACE TRIGGER order_items_touch BEFORE INSERT OR UPDATE ON public.order_items
  FOR EACH ROW EXECUTE FUNCTION private.touch_updated_at();

CREATE OR REPLACE TRIGGER orders_touch BEFORE INSERT OR UPDATE ON public.orders
  FOR EACH ROW EXECUTE FUNCTION private.touch_updated_at();

CREATE OR REPLACE TRIGGER payments_touch BEFORE INSERT OR UPDATE ON public.payments
  FOR EACH ROW EXECUTE FUNCTION private.touch_updated_at();

CREATE OR REPLACE TRIGGER printers_touch BEFORE INSERT OR UPDATE ON public.printers
  FOR EACH ROW EXECUTE FUNCTION private.touch_updated_at();

CREATE OR REPLACE TRIGGER service_requests_touch BEFORE INSERT OR UPDATE ON public.service_requests
  FOR EACH ROW EXECUTE FUNCTION private.touch_updated_at();

CREATE OR REPLACE TRIGGER table_sessions_touch BEFORE INSERT OR UPDATE ON public.table_sessions
  FOR EACH ROW EXECUTE FUNCTION private.touch_updated_at();

CREATE OR REPLACE TRIGGER tables_touch BEFORE INSERT OR UPDATE ON public.tables
  FOR EACH ROW EXECUTE FUNCTION private.touch_updated_at();

CREATE OR REPLACE TRIGGER no_sale_openings_touch BEFORE INSERT OR UPDATE ON public.no_sale_openings
  FOR EACH ROW EXECUTE FUNCTION private.touch_updated_at();

CREATE OR REPLACE TRIGGER overpayments_touch BEFORE INSERT OR UPDATE ON public.overpayments
  FOR EACH ROW EXECUTE FUNCTION private.touch_updated_at();

CREATE OR REPLACE TRIGGER modifier_group_translations_touch BEFORE INSERT OR UPDATE ON public.modifier_group_translations
  FOR EACH ROW EXECUTE FUNCTION private.touch_updated_at();

CREATE OR REPLACE TRIGGER modifier_option_translations_touch BEFORE INSERT OR UPDATE ON public.modifier_option_translations
  FOR EACH ROW EXECUTE FUNCTION private.touch_updated_at();

-- Orders, their lines, sessions and payments change only through the procedures; the console may
-- touch the few fields it owns directly (a line's preparation state, the kitchen notes).
CREATE OR REPLACE FUNCTION private.guard_server_fields() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  col text;
  protected text[] := TG_ARGV;
BEGIN
  IF current_user NOT IN ('vorel_authenticated', 'vorel_anon') THEN
    RETURN NEW;
  END IF;
  FOREACH col IN ARRAY protected LOOP
    IF to_jsonb(NEW) -> col IS DISTINCT FROM to_jsonb(OLD) -> col THEN
      RAISE EXCEPTION 'column "%" of "%" is maintained by the server', col, TG_TABLE_NAME
        USING ERRCODE = '42501';
    END IF;
  END LOOP;
  RETURN NEW;
END $$;

-- Ownership moves only through the store procedures; the reset rule counts from created_at.
CREATE OR REPLACE TRIGGER merchants_guard BEFORE UPDATE ON public.merchants FOR EACH ROW
  EXECUTE FUNCTION private.guard_server_fields('id', 'owner_id', 'slug', 'created_at');

CREATE OR REPLACE TRIGGER tables_guard BEFORE UPDATE ON public.tables FOR EACH ROW
  EXECUTE FUNCTION private.guard_server_fields('id', 'merchant_id', 'current_session_id', 'qr_code_token',
    'created_at');

CREATE OR REPLACE TRIGGER order_items_guard BEFORE UPDATE ON public.order_items FOR EACH ROW
  EXECUTE FUNCTION private.guard_server_fields('id', 'order_id', 'item_id', 'item_name', 'quantity',
    'unit_price', 'line_total', 'selected_modifiers', 'submission_round', 'submitted_at', 'created_at',
    'cancelled_at', 'cancelled_by', 'cancelled_by_name', 'paid_quantity');

CREATE OR REPLACE TRIGGER orders_guard BEFORE UPDATE ON public.orders FOR EACH ROW
  EXECUTE FUNCTION private.guard_server_fields('id', 'merchant_id', 'table_id', 'session_id', 'order_number',
    'status', 'paid', 'subtotal', 'tax_amount', 'total_amount', 'tax_details', 'business_date',
    'last_printed_round', 'confirmed_at', 'completed_at', 'cancelled_at', 'created_at', 'paid_base', 'amount_paid',
    'cancelled_by', 'cancelled_by_name', 'terminal_due', 'round_notes');

-- A line's station is what it was routed to when ordered: the console cannot rewrite it.
CREATE OR REPLACE TRIGGER order_items_station_guard BEFORE UPDATE ON public.order_items FOR EACH ROW
  EXECUTE FUNCTION private.guard_server_fields('station_id', 'station_name');

CREATE OR REPLACE TRIGGER order_items_course_guard BEFORE UPDATE ON public.order_items FOR EACH ROW
  EXECUTE FUNCTION private.guard_server_fields('course_id', 'course_name', 'course_rank', 'course_held', 'course_fired_at');

-- Business rejections inside helpers raise this code; the public procedures turn it into
-- {"success": false, "message": ...} and let every other error through as a fault.
CREATE OR REPLACE FUNCTION private.reject(p_message text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION '%', p_message USING ERRCODE = 'VR001';
END $$;

CREATE OR REPLACE FUNCTION private.failure(p_message text) RETURNS jsonb
LANGUAGE sql IMMUTABLE AS $$
  SELECT jsonb_build_object('success', false, 'message', p_message, 'error', p_message)
$$;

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
REVOKE ALL ON FUNCTION private.reject(text, text, jsonb) FROM PUBLIC;

CREATE OR REPLACE FUNCTION private.failure(p_message text, p_code text, p_params jsonb DEFAULT '{}') RETURNS jsonb
LANGUAGE sql IMMUTABLE AS $$
  SELECT private.failure(p_message) || jsonb_build_object('code', p_code, 'params', p_params)
$$;
REVOKE ALL ON FUNCTION private.failure(text, text, jsonb) FROM PUBLIC;

-- Random text over an alphabet, from the random bytes of v4 UUIDs; bytes that would bias the
-- choice towards the first letters are skipped.
CREATE OR REPLACE FUNCTION private.random_text(p_alphabet text, p_length integer) RETURNS text
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  n integer := length(p_alphabet);
  limit_byte integer := 256 - 256 % n;
  result text := '';
  bytes bytea;
  b integer;
  i integer;
BEGIN
  WHILE length(result) < p_length LOOP
    bytes := uuid_send(gen_random_uuid());
    FOREACH i IN ARRAY ARRAY[0, 1, 2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 14, 15] LOOP
      b := get_byte(bytes, i);
      IF b < limit_byte AND length(result) < p_length THEN
        result := result || substr(p_alphabet, b % n + 1, 1);
      END IF;
    END LOOP;
  END LOOP;
  RETURN result;
END $$;

CREATE OR REPLACE FUNCTION private.is_uuid(p_text text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$
  SELECT p_text ~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
$$;

-- Names reach kitchen tickets, receipts and pages: control characters in them (ESC, GS, DEL, C1)
-- could drive a printer or break a line, so they are dropped as a name is written, whoever writes it
-- (the console, a template or a catalogue import). Line breaks and tabs become a space. Notes are not
-- names and are left to the procedures that take them.
CREATE OR REPLACE FUNCTION private.tidy_name(p_value text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT regexp_replace(
           regexp_replace(p_value, '[\u0001-\u0008\u000e-\u001f\u007f-\u0084\u0086-\u009f]', '', 'g'),
           '[\t\n\u000b\u000c\r\u0085]+', ' ', 'g')
$$;

-- Tidies the columns named as arguments; on an update only those being changed, so a row written
-- before this rule keeps its stored value until someone edits it. Definer rights only to reach
-- private.tidy_name: the function reads and writes nothing but the row in hand.
CREATE OR REPLACE FUNCTION private.tidy_names() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  col text;
  changes jsonb := '{}';
  value text;
BEGIN
  FOREACH col IN ARRAY TG_ARGV LOOP
    value := to_jsonb(NEW) ->> col;
    CONTINUE WHEN value IS NULL OR value = private.tidy_name(value);
    CONTINUE WHEN TG_OP = 'UPDATE' AND value IS NOT DISTINCT FROM to_jsonb(OLD) ->> col;
    changes := changes || jsonb_build_object(col, private.tidy_name(value));
  END LOOP;
  IF changes = '{}' THEN
    RETURN NEW;
  END IF;
  RETURN jsonb_populate_record(NEW, changes);
END $$;

-- Named to fire after the guards and the cancellation stamps (triggers fire in name order).
CREATE OR REPLACE TRIGGER merchants_tidy_names BEFORE INSERT OR UPDATE ON public.merchants
  FOR EACH ROW EXECUTE FUNCTION private.tidy_names('name', 'business_name', 'address', 'phone', 'currency');

CREATE OR REPLACE TRIGGER categories_tidy_names BEFORE INSERT OR UPDATE ON public.categories
  FOR EACH ROW EXECUTE FUNCTION private.tidy_names('default_name');

CREATE OR REPLACE TRIGGER category_translations_tidy_names BEFORE INSERT OR UPDATE ON public.category_translations
  FOR EACH ROW EXECUTE FUNCTION private.tidy_names('translated_name');

CREATE OR REPLACE TRIGGER items_tidy_names BEFORE INSERT OR UPDATE ON public.items
  FOR EACH ROW EXECUTE FUNCTION private.tidy_names('default_name');

CREATE OR REPLACE TRIGGER item_translations_tidy_names BEFORE INSERT OR UPDATE ON public.item_translations
  FOR EACH ROW EXECUTE FUNCTION private.tidy_names('translated_name');

CREATE OR REPLACE TRIGGER modifier_groups_tidy_names BEFORE INSERT OR UPDATE ON public.modifier_groups
  FOR EACH ROW EXECUTE FUNCTION private.tidy_names('name');

CREATE OR REPLACE TRIGGER modifier_options_tidy_names BEFORE INSERT OR UPDATE ON public.modifier_options
  FOR EACH ROW EXECUTE FUNCTION private.tidy_names('name');

CREATE OR REPLACE TRIGGER tables_tidy_names BEFORE INSERT OR UPDATE ON public.tables
  FOR EACH ROW EXECUTE FUNCTION private.tidy_names('table_number', 'display_name');

CREATE OR REPLACE TRIGGER printers_tidy_names BEFORE INSERT OR UPDATE ON public.printers
  FOR EACH ROW EXECUTE FUNCTION private.tidy_names('name');

CREATE OR REPLACE TRIGGER orders_tidy_names BEFORE INSERT OR UPDATE ON public.orders
  FOR EACH ROW EXECUTE FUNCTION private.tidy_names('table_number', 'cancelled_by_name');

CREATE OR REPLACE TRIGGER order_items_tidy_names BEFORE INSERT OR UPDATE ON public.order_items
  FOR EACH ROW EXECUTE FUNCTION private.tidy_names('item_name', 'cancelled_by_name');

CREATE OR REPLACE TRIGGER service_requests_tidy_names BEFORE INSERT OR UPDATE ON public.service_requests
  FOR EACH ROW EXECUTE FUNCTION private.tidy_names('table_number');

CREATE OR REPLACE TRIGGER modifier_group_translations_tidy_names BEFORE INSERT OR UPDATE ON public.modifier_group_translations
  FOR EACH ROW EXECUTE FUNCTION private.tidy_names('translated_name');

CREATE OR REPLACE TRIGGER modifier_option_translations_tidy_names BEFORE INSERT OR UPDATE ON public.modifier_option_translations
  FOR EACH ROW EXECUTE FUNCTION private.tidy_names('translated_name');
