-- Names reach kitchen tickets, receipts and pages: control characters in them (ESC, GS, DEL, C1)
-- could drive a printer or break a line, so they are dropped as a name is written, whoever writes it
-- (the console, a template or a catalogue import). Line breaks and tabs become a space. Notes are not
-- names and are left to the procedures that take them.

CREATE FUNCTION private.tidy_name(p_value text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT regexp_replace(
           regexp_replace(p_value, '[\u0001-\u0008\u000e-\u001f\u007f-\u0084\u0086-\u009f]', '', 'g'),
           '[\t\n\u000b\u000c\r\u0085]+', ' ', 'g')
$$;

-- Tidies the columns named as arguments; on an update only those being changed, so a row written
-- before this rule keeps its stored value until someone edits it. Definer rights only to reach
-- private.tidy_name: the function reads and writes nothing but the row in hand.
CREATE FUNCTION private.tidy_names() RETURNS trigger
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
CREATE TRIGGER merchants_tidy_names BEFORE INSERT OR UPDATE ON public.merchants
  FOR EACH ROW EXECUTE FUNCTION private.tidy_names('name', 'business_name', 'address', 'phone', 'currency');
CREATE TRIGGER categories_tidy_names BEFORE INSERT OR UPDATE ON public.categories
  FOR EACH ROW EXECUTE FUNCTION private.tidy_names('default_name');
CREATE TRIGGER category_translations_tidy_names BEFORE INSERT OR UPDATE ON public.category_translations
  FOR EACH ROW EXECUTE FUNCTION private.tidy_names('translated_name');
CREATE TRIGGER items_tidy_names BEFORE INSERT OR UPDATE ON public.items
  FOR EACH ROW EXECUTE FUNCTION private.tidy_names('default_name');
CREATE TRIGGER item_translations_tidy_names BEFORE INSERT OR UPDATE ON public.item_translations
  FOR EACH ROW EXECUTE FUNCTION private.tidy_names('translated_name');
CREATE TRIGGER modifier_groups_tidy_names BEFORE INSERT OR UPDATE ON public.modifier_groups
  FOR EACH ROW EXECUTE FUNCTION private.tidy_names('name');
CREATE TRIGGER modifier_options_tidy_names BEFORE INSERT OR UPDATE ON public.modifier_options
  FOR EACH ROW EXECUTE FUNCTION private.tidy_names('name');
CREATE TRIGGER tables_tidy_names BEFORE INSERT OR UPDATE ON public.tables
  FOR EACH ROW EXECUTE FUNCTION private.tidy_names('table_number', 'display_name');
CREATE TRIGGER printers_tidy_names BEFORE INSERT OR UPDATE ON public.printers
  FOR EACH ROW EXECUTE FUNCTION private.tidy_names('name');
CREATE TRIGGER orders_tidy_names BEFORE INSERT OR UPDATE ON public.orders
  FOR EACH ROW EXECUTE FUNCTION private.tidy_names('table_number', 'cancelled_by_name');
CREATE TRIGGER order_items_tidy_names BEFORE INSERT OR UPDATE ON public.order_items
  FOR EACH ROW EXECUTE FUNCTION private.tidy_names('item_name', 'cancelled_by_name');
CREATE TRIGGER service_requests_tidy_names BEFORE INSERT OR UPDATE ON public.service_requests
  FOR EACH ROW EXECUTE FUNCTION private.tidy_names('table_number');
