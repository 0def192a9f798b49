-- The diners' menu names option groups and options in the store's other languages too, as it names
-- items and categories.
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
                      'translations', (SELECT coalesce(jsonb_object_agg(t.language_code, jsonb_build_object(
                                         'name', t.translated_name, 'description', t.translated_description)), '{}')
                                       FROM public.modifier_group_translations t WHERE t.group_id = g.id),
                      'options', (SELECT coalesce(jsonb_agg(jsonb_build_object('id', o.id, 'name', o.name,
                                     'description', o.description, 'price_adjustment', o.price_adjustment,
                                     'is_default', o.is_default,
                                     'translations', (SELECT coalesce(jsonb_object_agg(t.language_code, jsonb_build_object(
                                                        'name', t.translated_name, 'description', t.translated_description)), '{}')
                                                      FROM public.modifier_option_translations t WHERE t.option_id = o.id))
                                     ORDER BY o.sort_order, o.name), '[]')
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

-- Each line of the diner's order names its item, so the page names it as its menu does, in the
-- reader's language; the line's own name stays for an item gone from the menu.
CREATE OR REPLACE FUNCTION private.diner_order(p_session_id uuid) RETURNS jsonb
LANGUAGE sql STABLE AS $$
  SELECT jsonb_build_object('id', o.id, 'order_number', o.order_number, 'status', o.status, 'paid', o.paid,
           'subtotal', o.subtotal, 'tax_amount', o.tax_amount, 'tax_details', o.tax_details,
           'total_amount', o.total_amount, 'created_at', private.api_ts(o.created_at),
           'confirmed_at', private.api_ts(o.confirmed_at),
           'cancel_reason', CASE WHEN o.status = 'CANCELLED' THEN o.cancel_reason END,
           'cancelled_at', private.api_ts(o.cancelled_at),
           'lines', (SELECT coalesce(jsonb_agg(jsonb_build_object('item_id', i.item_id, 'item_name', i.item_name,
                        'quantity', i.quantity, 'unit_price', i.unit_price, 'line_total', i.line_total,
                        'selected_modifiers', i.selected_modifiers, 'special_instructions', i.special_instructions,
                        'preparation_status', i.preparation_status, 'submission_round', i.submission_round,
                        'submitted_at', private.api_ts(i.submitted_at))
                        ORDER BY i.submission_round, i.created_at), '[]')
                     FROM public.order_items i WHERE i.order_id = o.id))
  FROM public.orders o
  WHERE o.session_id = p_session_id
  ORDER BY o.created_at DESC LIMIT 1
$$;
