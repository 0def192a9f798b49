-- The catalogue import keeps every variation and every price: an item sold in several sizes gets a
-- required single choice "Size" whose options add each size's difference to the lowest price, and an
-- item whose price Square leaves to the till comes in unavailable until it is priced here.

ALTER TABLE private.pos_object_links DROP CONSTRAINT pos_object_links_kind_check;
ALTER TABLE private.pos_object_links ADD CONSTRAINT pos_object_links_kind_check
  CHECK (kind IN ('category', 'modifier_list', 'modifier', 'item', 'size_group', 'size'));

-- The item's "Size" group from its priced variations; NULL (and any earlier group removed) when it has one size.
CREATE FUNCTION private.square_import_sizes(p_merchant uuid, p_obj jsonb)
RETURNS uuid LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
DECLARE
  v_group uuid := private.pos_linked(p_merchant, 'size_group', p_obj->>'id');
  opt jsonb;
  opt_pos integer;
  v_option uuid;
  kept uuid[] := '{}';
BEGIN
  IF jsonb_array_length(coalesce(p_obj->'sizes', '[]')) < 2 THEN
    UPDATE public.modifier_groups SET deleted_at = now(), is_active = false
     WHERE id = v_group AND merchant_id = p_merchant AND deleted_at IS NULL;
    RETURN NULL;
  END IF;
  UPDATE public.modifier_groups SET name = 'Size', selection_type = 'single', is_required = true, min_selections = 1,
         max_selections = 1, deleted_at = NULL, is_active = true
   WHERE id = v_group AND merchant_id = p_merchant;
  IF NOT FOUND THEN
    INSERT INTO public.modifier_groups (merchant_id, name, selection_type, is_required, min_selections, max_selections)
    VALUES (p_merchant, 'Size', 'single', true, 1, 1) RETURNING id INTO v_group;
    PERFORM private.pos_link(p_merchant, 'size_group', p_obj->>'id', v_group);
  END IF;
  FOR opt, opt_pos IN SELECT value, ordinality::integer FROM jsonb_array_elements(p_obj->'sizes') WITH ORDINALITY LOOP
    v_option := private.pos_linked(p_merchant, 'size', opt->>'id');
    UPDATE public.modifier_options SET name = opt->>'name', price_adjustment = (opt->>'price')::numeric, sort_order = opt_pos,
           is_default = opt_pos = 1, group_id = v_group, deleted_at = NULL, is_active = true
     WHERE id = v_option;
    IF NOT FOUND THEN
      INSERT INTO public.modifier_options (group_id, name, price_adjustment, sort_order, is_default)
      VALUES (v_group, opt->>'name', (opt->>'price')::numeric, opt_pos, opt_pos = 1) RETURNING id INTO v_option;
      PERFORM private.pos_link(p_merchant, 'size', opt->>'id', v_option);
    END IF;
    kept := kept || v_option;
  END LOOP;
  UPDATE public.modifier_options SET deleted_at = now(), is_active = false
   WHERE group_id = v_group AND deleted_at IS NULL AND NOT (id = ANY (kept));
  RETURN v_group;
END $$;

REVOKE ALL ON FUNCTION private.square_import_sizes(uuid, jsonb) FROM PUBLIC;

CREATE OR REPLACE FUNCTION private.square_import_catalog(p_merchant uuid, p_doc jsonb)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
DECLARE
  obj jsonb;
  opt jsonb;
  pos integer;
  opt_pos integer;
  local uuid;
  group_local uuid;
  groups uuid[];
  n_categories integer := 0;
  n_lists integer := 0;
  n_items integer := 0;
  n_removed integer := 0;
  v_priced boolean;
  unpriced text[] := '{}';
BEGIN
  FOR obj, pos IN SELECT value, ordinality::integer FROM jsonb_array_elements(coalesce(p_doc->'categories', '[]')) WITH ORDINALITY LOOP
    local := private.pos_linked(p_merchant, 'category', obj->>'id');
    UPDATE public.categories SET default_name = obj->>'name', sort_order = pos, deleted_at = NULL, is_active = true
     WHERE id = local AND merchant_id = p_merchant;
    IF NOT FOUND THEN
      INSERT INTO public.categories (merchant_id, default_name, sort_order) VALUES (p_merchant, obj->>'name', pos)
      RETURNING id INTO local;
      PERFORM private.pos_link(p_merchant, 'category', obj->>'id', local);
    END IF;
    n_categories := n_categories + 1;
  END LOOP;

  FOR obj, pos IN SELECT value, ordinality::integer FROM jsonb_array_elements(coalesce(p_doc->'modifier_lists', '[]')) WITH ORDINALITY LOOP
    group_local := private.pos_linked(p_merchant, 'modifier_list', obj->>'id');
    UPDATE public.modifier_groups SET name = obj->>'name', selection_type = obj->>'selection_type', sort_order = pos,
           deleted_at = NULL, is_active = true
     WHERE id = group_local AND merchant_id = p_merchant;
    IF NOT FOUND THEN
      INSERT INTO public.modifier_groups (merchant_id, name, selection_type, sort_order)
      VALUES (p_merchant, obj->>'name', obj->>'selection_type', pos) RETURNING id INTO group_local;
      PERFORM private.pos_link(p_merchant, 'modifier_list', obj->>'id', group_local);
    END IF;
    FOR opt, opt_pos IN SELECT value, ordinality::integer FROM jsonb_array_elements(coalesce(obj->'modifiers', '[]')) WITH ORDINALITY LOOP
      local := private.pos_linked(p_merchant, 'modifier', opt->>'id');
      UPDATE public.modifier_options SET name = opt->>'name', price_adjustment = (opt->>'price')::numeric,
             sort_order = opt_pos, group_id = group_local, deleted_at = NULL, is_active = true
       WHERE id = local;
      IF NOT FOUND THEN
        INSERT INTO public.modifier_options (group_id, name, price_adjustment, sort_order)
        VALUES (group_local, opt->>'name', (opt->>'price')::numeric, opt_pos) RETURNING id INTO local;
        PERFORM private.pos_link(p_merchant, 'modifier', opt->>'id', local);
      END IF;
    END LOOP;
    n_lists := n_lists + 1;
  END LOOP;

  FOR obj, pos IN SELECT value, ordinality::integer FROM jsonb_array_elements(coalesce(p_doc->'items', '[]')) WITH ORDINALITY LOOP
    -- Without a fixed price in Square an item keeps the price and availability set here.
    v_priced := coalesce((obj->>'priced')::boolean, true);
    local := private.pos_linked(p_merchant, 'item', obj->>'id');
    UPDATE public.items SET default_name = obj->>'name', default_description = obj->>'description',
           base_price = CASE WHEN v_priced THEN (obj->>'price')::numeric ELSE base_price END,
           category_id = private.pos_linked(p_merchant, 'category', obj->>'category_id'),
           sort_order = pos, deleted_at = NULL, is_active = true
     WHERE id = local AND merchant_id = p_merchant;
    IF NOT FOUND THEN
      INSERT INTO public.items (merchant_id, default_name, default_description, base_price, category_id, sort_order, is_available)
      VALUES (p_merchant, obj->>'name', obj->>'description', (obj->>'price')::numeric,
              private.pos_linked(p_merchant, 'category', obj->>'category_id'), pos, v_priced)
      RETURNING id INTO local;
      PERFORM private.pos_link(p_merchant, 'item', obj->>'id', local);
    END IF;
    IF NOT v_priced AND EXISTS (SELECT 1 FROM public.items WHERE id = local AND NOT is_available) THEN
      unpriced := unpriced || (obj->>'name');
    END IF;
    group_local := private.square_import_sizes(p_merchant, obj);
    SELECT coalesce(array_agg(g ORDER BY n), '{}') INTO groups
      FROM (SELECT private.pos_linked(p_merchant, 'modifier_list', e) AS g, n
              FROM jsonb_array_elements_text(coalesce(obj->'modifier_list_ids', '[]')) WITH ORDINALITY AS t(e, n)) s
     WHERE g IS NOT NULL;
    IF group_local IS NOT NULL THEN
      groups := group_local || groups;
    END IF;
    DELETE FROM public.item_modifier_groups WHERE item_id = local AND NOT (modifier_group_id = ANY (groups));
    INSERT INTO public.item_modifier_groups (item_id, modifier_group_id, sort_order)
    SELECT local, g, n::integer FROM unnest(groups) WITH ORDINALITY AS u(g, n)
    ON CONFLICT (item_id, modifier_group_id) DO UPDATE SET sort_order = EXCLUDED.sort_order;
    n_items := n_items + 1;
  END LOOP;

  UPDATE public.items i SET deleted_at = now(), is_active = false
    FROM private.pos_object_links l
   WHERE l.merchant_id = p_merchant AND l.kind = 'item' AND i.id = l.local_id AND i.deleted_at IS NULL
     AND NOT EXISTS (SELECT 1 FROM jsonb_array_elements(coalesce(p_doc->'items', '[]')) e WHERE e->>'id' = l.external_id);
  GET DIAGNOSTICS n_removed = ROW_COUNT;

  RETURN jsonb_build_object('success', true, 'categoriesSynced', n_categories, 'modifiersSynced', n_lists,
                            'itemsSynced', n_items, 'itemsRemoved', n_removed, 'itemsUnpriced', to_jsonb(unpriced));
END $$;

