-- Consoles keep each item with its group links and take orders from that copy while offline. Links
-- carry no change cursor of the item, so a changed link marks its item changed: the next pull then
-- brings the item back with the links it has now.
CREATE FUNCTION private.touch_linked_items() RETURNS trigger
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

CREATE TRIGGER item_links_inserted AFTER INSERT ON public.item_modifier_groups
  REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION private.touch_linked_items();
CREATE TRIGGER item_links_updated AFTER UPDATE ON public.item_modifier_groups
  REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION private.touch_linked_items();
CREATE TRIGGER item_links_deleted AFTER DELETE ON public.item_modifier_groups
  REFERENCING OLD TABLE AS old_rows FOR EACH STATEMENT EXECUTE FUNCTION private.touch_linked_items();

-- A removed group leaves no link behind: an item editor lists active groups only, so a dead link
-- could never be unticked, and an order for the item would still be checked against it.
CREATE FUNCTION private.unlink_removed_group() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  DELETE FROM public.item_modifier_groups WHERE modifier_group_id = NEW.id;
  RETURN NULL;
END $$;

CREATE TRIGGER modifier_groups_unlink_removed AFTER UPDATE OF is_active, deleted_at ON public.modifier_groups
  FOR EACH ROW WHEN (NOT NEW.is_active OR NEW.deleted_at IS NOT NULL)
  EXECUTE FUNCTION private.unlink_removed_group();

REVOKE ALL ON FUNCTION private.touch_linked_items(), private.unlink_removed_group() FROM PUBLIC;

DELETE FROM public.item_modifier_groups l
 USING public.modifier_groups g
 WHERE g.id = l.modifier_group_id AND (NOT g.is_active OR g.deleted_at IS NOT NULL);

-- Every item once, so consoles that stored items without their links fetch them again.
UPDATE public.items SET updated_at = clock_timestamp();
