-- Consoles keep each item with its group links and take orders from that copy while offline; a changed
-- link now marks its item changed and a removed group leaves no link (definitions/menu.sql). Links
-- that removed groups left behind go now.
DELETE FROM public.item_modifier_groups l
 USING public.modifier_groups g
 WHERE g.id = l.modifier_group_id AND (NOT g.is_active OR g.deleted_at IS NOT NULL);

-- Every item once, so consoles that stored items without their links fetch them again.
UPDATE public.items SET updated_at = clock_timestamp();
