-- One Square catalogue import in one transaction: categories and modifier lists first, then items
-- linked to them by Square id. Objects seen before are updated; items no longer in Square are
-- soft-removed. Answers the counts the console shows.
CREATE FUNCTION private.square_import_catalog(p_merchant uuid, p_doc jsonb)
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
    local := private.pos_linked(p_merchant, 'item', obj->>'id');
    UPDATE public.items SET default_name = obj->>'name', default_description = obj->>'description',
           base_price = (obj->>'price')::numeric, category_id = private.pos_linked(p_merchant, 'category', obj->>'category_id'),
           sort_order = pos, deleted_at = NULL, is_active = true
     WHERE id = local AND merchant_id = p_merchant;
    IF NOT FOUND THEN
      INSERT INTO public.items (merchant_id, default_name, default_description, base_price, category_id, sort_order)
      VALUES (p_merchant, obj->>'name', obj->>'description', (obj->>'price')::numeric,
              private.pos_linked(p_merchant, 'category', obj->>'category_id'), pos)
      RETURNING id INTO local;
      PERFORM private.pos_link(p_merchant, 'item', obj->>'id', local);
    END IF;
    SELECT coalesce(array_agg(g ORDER BY n), '{}') INTO groups
      FROM (SELECT private.pos_linked(p_merchant, 'modifier_list', e) AS g, n
              FROM jsonb_array_elements_text(coalesce(obj->'modifier_list_ids', '[]')) WITH ORDINALITY AS t(e, n)) s
     WHERE g IS NOT NULL;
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
                            'itemsSynced', n_items, 'itemsRemoved', n_removed);
END $$;

-- Terminal checkouts: the amount due of an order (what remains of its subtotal, with its taxes).
CREATE FUNCTION private.square_amount_due(p_merchant uuid, p_order uuid)
RETURNS jsonb LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
DECLARE
  ord public.orders%ROWTYPE;
  remaining numeric(12,2);
  tax numeric(12,2);
  v_currency text;
BEGIN
  SELECT * INTO ord FROM public.orders WHERE id = p_order AND merchant_id = p_merchant;
  IF NOT FOUND THEN
    RETURN private.failure('Order not found');
  END IF;
  IF ord.status = 'CANCELLED' THEN
    RETURN private.failure('A cancelled order cannot be paid');
  END IF;
  IF ord.paid THEN
    RETURN private.failure('This order is already paid');
  END IF;
  remaining := greatest(ord.subtotal - ord.paid_base, 0);
  SELECT coalesce(sum((l->>'amount')::numeric), 0), m.currency_code INTO tax, v_currency
    FROM public.merchants m LEFT JOIN LATERAL jsonb_array_elements(private.tax_lines(m.taxes, remaining)) l ON true
   WHERE m.id = p_merchant GROUP BY m.currency_code;
  RETURN jsonb_build_object('success', true, 'share', remaining, 'amount', remaining + tax, 'currency', v_currency);
END $$;

CREATE FUNCTION private.square_checkout_started(p_merchant uuid, p_order uuid, p_checkout text, p_amount numeric,
                                                p_share numeric)
RETURNS void LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
  INSERT INTO private.pos_terminal_checkouts (checkout_id, merchant_id, order_id, amount, share)
  VALUES (p_checkout, p_merchant, p_order, p_amount, p_share)
  ON CONFLICT (checkout_id) DO NOTHING;
$$;

-- A verified checkout notification. Each event counts once; a completed checkout records its payment
-- through the payment procedure, as the store, exactly once and only for the amount that was asked.
CREATE FUNCTION private.square_checkout_event(p_event_id text, p_checkout text, p_status text, p_amount numeric)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
DECLARE
  c private.pos_terminal_checkouts%ROWTYPE;
  answer jsonb;
BEGIN
  INSERT INTO private.pos_webhook_events (event_id) VALUES (p_event_id) ON CONFLICT DO NOTHING;
  IF NOT FOUND THEN
    RETURN jsonb_build_object('success', true, 'outcome', 'replayed');
  END IF;
  SELECT * INTO c FROM private.pos_terminal_checkouts WHERE checkout_id = p_checkout FOR UPDATE;
  IF NOT FOUND THEN
    RETURN jsonb_build_object('success', true, 'outcome', 'unknown_checkout');
  END IF;
  IF c.status <> 'PENDING' THEN
    RETURN jsonb_build_object('success', true, 'outcome', 'already_' || lower(c.status));
  END IF;
  IF p_status = 'CANCELED' OR p_status = 'CANCELLED' THEN
    UPDATE private.pos_terminal_checkouts SET status = 'CANCELED' WHERE checkout_id = p_checkout;
    RETURN jsonb_build_object('success', true, 'outcome', 'canceled');
  END IF;
  IF p_status <> 'COMPLETED' THEN
    RETURN jsonb_build_object('success', true, 'outcome', 'pending');
  END IF;
  IF p_amount IS DISTINCT FROM c.amount THEN
    RETURN private.failure(format('The terminal took %s, not the %s asked', p_amount, c.amount));
  END IF;
  PERFORM set_config('request.jwt.claims',
                     jsonb_build_object('role', 'authenticated', 'app_metadata', jsonb_build_object('merchant_id', c.merchant_id))::text,
                     true);
  answer := public.process_order_payment(c.order_id, 'TERMINAL_PAY', c.amount, 0, 0, c.share);
  UPDATE private.pos_terminal_checkouts
     SET status = CASE WHEN (answer->>'success')::boolean THEN 'COMPLETED' ELSE 'FAILED' END, completed_at = now()
   WHERE checkout_id = p_checkout;
  RETURN jsonb_build_object('success', coalesce((answer->>'success')::boolean, false), 'outcome', 'paid', 'payment', answer);
END $$;

REVOKE ALL ON FUNCTION private.pos_oauth_begin(uuid, bytea, text, integer), private.pos_oauth_take(bytea),
  private.pos_link_store(bytea, text, bytea, bytea, timestamptz), private.pos_credentials_of(uuid),
  private.pos_credentials_renew(uuid, bytea, bytea, timestamptz), private.square_import_catalog(uuid, jsonb),
  private.square_amount_due(uuid, uuid), private.square_checkout_started(uuid, uuid, text, numeric, numeric),
  private.square_checkout_event(text, text, text, numeric),
  private.pos_linked(uuid, text, text), private.pos_link(uuid, text, text, uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION private.pos_oauth_begin(uuid, bytea, text, integer), private.pos_oauth_take(bytea),
  private.pos_link_store(bytea, text, bytea, bytea, timestamptz), private.pos_credentials_of(uuid),
  private.pos_credentials_renew(uuid, bytea, bytea, timestamptz), private.square_import_catalog(uuid, jsonb),
  private.square_amount_due(uuid, uuid), private.square_checkout_started(uuid, uuid, text, numeric, numeric),
  private.square_checkout_event(text, text, text, numeric) TO vorel_app;
