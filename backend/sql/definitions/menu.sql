-- The menu: changes to links and translations mark their item, group or option changed for pulls.
-- Applied again, as a whole, whenever its text changes (after the numbered migrations, in file name
-- order): every statement must be repeatable, and a trigger or policy may name only what exists by then.

-- Consoles keep each item with its group links and take orders from that copy while offline. Links
-- carry no change cursor of the item, so a changed link marks its item changed: the next pull then
-- brings the item back with the links it has now.
CREATE OR REPLACE FUNCTION private.touch_linked_items() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  IF TG_OP = 'INSERT' THEN
    UPDATE public.items SET updated_at = clock_timestamp() WHERE id IN (SELECT item_id FROM new_rows);
  ELSIF TG_OP = 'DELETE' THEN
    UPDATE public.items SET updated_at = clock_timestamp() WHERE id IN (SELECT item_id FROM old_rows);
  ELSE
    UPDATE public.items SET updated_at = clock_timestamp()
     WHERE id IN (SELECT item_id FROM new_rows UNION SELECT item_id FROM old_rows);
  END IF;
  RETURN NULL;
END $$;
REVOKE ALL ON FUNCTION private.touch_linked_items() FROM PUBLIC;

CREATE OR REPLACE TRIGGER item_links_inserted AFTER INSERT ON public.item_modifier_groups
  REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION private.touch_linked_items();

CREATE OR REPLACE TRIGGER item_links_updated AFTER UPDATE ON public.item_modifier_groups
  REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION private.touch_linked_items();

CREATE OR REPLACE TRIGGER item_links_deleted AFTER DELETE ON public.item_modifier_groups
  REFERENCING OLD TABLE AS old_rows FOR EACH STATEMENT EXECUTE FUNCTION private.touch_linked_items();

-- A removed group leaves no link behind: an item editor lists active groups only, so a dead link
-- could never be unticked, and an order for the item would still be checked against it.
CREATE OR REPLACE FUNCTION private.unlink_removed_group() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  DELETE FROM public.item_modifier_groups WHERE modifier_group_id = NEW.id;
  RETURN NULL;
END $$;
REVOKE ALL ON FUNCTION private.unlink_removed_group() FROM PUBLIC;

CREATE OR REPLACE TRIGGER modifier_groups_unlink_removed AFTER UPDATE OF is_active, deleted_at ON public.modifier_groups
  FOR EACH ROW WHEN (NOT NEW.is_active OR NEW.deleted_at IS NOT NULL)
  EXECUTE FUNCTION private.unlink_removed_group();

-- Consoles keep each group and option with its translations; the translations carry no change cursor
-- of their owner, so a changed one marks its owner changed and the next pull brings it back with them.
CREATE OR REPLACE FUNCTION private.touch_translated_owner() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  owners uuid[];
BEGIN
  IF TG_TABLE_NAME = 'modifier_group_translations' THEN
    IF TG_OP = 'DELETE' THEN
      SELECT array_agg(group_id) INTO owners FROM old_rows;
    ELSE
      SELECT array_agg(group_id) INTO owners FROM new_rows;
    END IF;
    UPDATE public.modifier_groups SET updated_at = clock_timestamp() WHERE id = ANY (owners);
  ELSE
    IF TG_OP = 'DELETE' THEN
      SELECT array_agg(option_id) INTO owners FROM old_rows;
    ELSE
      SELECT array_agg(option_id) INTO owners FROM new_rows;
    END IF;
    UPDATE public.modifier_options SET updated_at = clock_timestamp() WHERE id = ANY (owners);
  END IF;
  RETURN NULL;
END $$;
REVOKE ALL ON FUNCTION private.touch_translated_owner() FROM PUBLIC;

-- An update never moves a translation to another owner (the console upserts by owner and language),
-- so the new rows name every owner touched.
CREATE OR REPLACE TRIGGER modifier_group_translations_inserted AFTER INSERT ON public.modifier_group_translations
  REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION private.touch_translated_owner();

CREATE OR REPLACE TRIGGER modifier_group_translations_updated AFTER UPDATE ON public.modifier_group_translations
  REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION private.touch_translated_owner();

CREATE OR REPLACE TRIGGER modifier_group_translations_deleted AFTER DELETE ON public.modifier_group_translations
  REFERENCING OLD TABLE AS old_rows FOR EACH STATEMENT EXECUTE FUNCTION private.touch_translated_owner();

CREATE OR REPLACE TRIGGER modifier_option_translations_inserted AFTER INSERT ON public.modifier_option_translations
  REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION private.touch_translated_owner();

CREATE OR REPLACE TRIGGER modifier_option_translations_updated AFTER UPDATE ON public.modifier_option_translations
  REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION private.touch_translated_owner();

CREATE OR REPLACE TRIGGER modifier_option_translations_deleted AFTER DELETE ON public.modifier_option_translations
  REFERENCING OLD TABLE AS old_rows FOR EACH STATEMENT EXECUTE FUNCTION private.touch_translated_owner();
