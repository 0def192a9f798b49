-- The Square link: OAuth, sealed credentials, the catalogue import, Terminal pairing and checkouts.
-- Only the server's own role reaches most of these, with the store taken from a verified token.
-- Applied again, as a whole, whenever its text changes (after the numbered migrations, in file name
-- order): every statement must be repeatable, and a trigger or policy may name only what exists by then.

CREATE OR REPLACE FUNCTION public.get_my_pos_integration_status(p_provider text DEFAULT 'SQUARE')
RETURNS jsonb LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE link public.merchant_pos_integrations%ROWTYPE;
BEGIN
  IF auth.merchant_id() IS NULL THEN
    RETURN private.failure('No store for this account');
  END IF;
  SELECT * INTO link FROM public.merchant_pos_integrations
   WHERE merchant_id = auth.merchant_id() AND provider = upper(btrim(coalesce(p_provider, '')));
  IF NOT FOUND THEN
    RETURN jsonb_build_object('success', true, 'connected', false, 'pos_merchant_id', NULL,
                              'token_expires_at', NULL, 'device_id', NULL);
  END IF;
  RETURN jsonb_build_object('success', true, 'connected', true, 'pos_merchant_id', link.pos_merchant_id,
                            'token_expires_at', private.api_ts(link.token_expires_at),
                            'device_id', link.device_id);
END $$;
REVOKE ALL ON FUNCTION public.get_my_pos_integration_status(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.get_my_pos_integration_status(text) TO vorel_authenticated;

-- A link holding Square's authorisation is removed only by the server, which revokes it at Square first.
CREATE OR REPLACE FUNCTION public.disconnect_my_pos_integration(p_provider text DEFAULT 'SQUARE')
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE removed integer;
BEGIN
  IF auth.merchant_id() IS NULL THEN
    RETURN private.failure('No store for this account');
  END IF;
  IF EXISTS (SELECT 1 FROM public.merchant_pos_integrations l JOIN private.pos_credentials c ON c.link_id = l.id
              WHERE l.merchant_id = auth.merchant_id() AND l.provider = upper(btrim(coalesce(p_provider, '')))) THEN
    RETURN private.failure('Disconnect from the Square page, so that Square withdraws this app''s access');
  END IF;
  DELETE FROM public.merchant_pos_integrations
   WHERE merchant_id = auth.merchant_id() AND provider = upper(btrim(coalesce(p_provider, '')));
  GET DIAGNOSTICS removed = ROW_COUNT;
  RETURN jsonb_build_object('success', true, 'disconnected', removed > 0);
END $$;
REVOKE ALL ON FUNCTION public.disconnect_my_pos_integration(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.disconnect_my_pos_integration(text) TO vorel_authenticated;

-- OAuth state: stored by its hash, bound to the store, short-lived, used once.
CREATE OR REPLACE FUNCTION private.pos_oauth_begin(p_merchant uuid, p_state_hash bytea, p_app_origin text, p_ttl_seconds integer)
RETURNS void LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
  DELETE FROM private.pos_oauth_states WHERE expires_at < now() - interval '1 day';
  INSERT INTO private.pos_oauth_states (state_hash, merchant_id, app_origin, expires_at)
  VALUES (p_state_hash, p_merchant, p_app_origin, now() + make_interval(secs => p_ttl_seconds));
$$;
REVOKE ALL ON FUNCTION private.pos_oauth_begin(uuid, bytea, text, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION private.pos_oauth_begin(uuid, bytea, text, integer) TO vorel_app;

-- {merchant_id, app_origin} of a state seen for the first time while still valid; else {error, app_origin?}.
CREATE OR REPLACE FUNCTION private.pos_oauth_take(p_state_hash bytea)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
DECLARE s private.pos_oauth_states%ROWTYPE;
BEGIN
  SELECT * INTO s FROM private.pos_oauth_states WHERE state_hash = p_state_hash FOR UPDATE;
  IF NOT FOUND THEN
    RETURN jsonb_build_object('error', 'unknown');
  END IF;
  IF s.used_at IS NOT NULL THEN
    RETURN jsonb_build_object('error', 'used', 'app_origin', s.app_origin);
  END IF;
  UPDATE private.pos_oauth_states SET used_at = now() WHERE state_hash = p_state_hash;
  IF s.expires_at < now() THEN
    RETURN jsonb_build_object('error', 'expired', 'app_origin', s.app_origin);
  END IF;
  RETURN jsonb_build_object('merchant_id', s.merchant_id, 'app_origin', s.app_origin);
END $$;
REVOKE ALL ON FUNCTION private.pos_oauth_take(bytea) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION private.pos_oauth_take(bytea) TO vorel_app;

-- Saves the link once per taken state. A seller linked to another store is refused; a store that
-- links another seller forgets the Terminal it had. Answers {success} or {error}.
CREATE OR REPLACE FUNCTION private.pos_link_store(p_state_hash bytea, p_seller text, p_access bytea, p_refresh bytea,
                                       p_expires timestamptz)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
DECLARE
  v_merchant uuid;
  v_link uuid;
BEGIN
  UPDATE private.pos_oauth_states SET finished_at = now(), seller = p_seller
   WHERE state_hash = p_state_hash AND used_at IS NOT NULL AND finished_at IS NULL
     AND used_at > now() - interval '10 minutes'
  RETURNING merchant_id INTO v_merchant;
  IF v_merchant IS NULL THEN
    RAISE EXCEPTION 'no authorisation in progress for this state' USING ERRCODE = '22023';
  END IF;
  PERFORM pg_advisory_xact_lock(hashtext('square-seller:' || p_seller));
  IF EXISTS (SELECT 1 FROM public.merchant_pos_integrations
              WHERE provider = 'SQUARE' AND pos_merchant_id = p_seller AND merchant_id <> v_merchant) THEN
    RETURN private.failure('This Square account is already linked to another store. Disconnect it there first.');
  END IF;
  INSERT INTO public.merchant_pos_integrations (merchant_id, provider, pos_merchant_id, token_expires_at)
  VALUES (v_merchant, 'SQUARE', p_seller, p_expires)
  ON CONFLICT (merchant_id, provider) DO UPDATE
    SET pos_merchant_id = EXCLUDED.pos_merchant_id, token_expires_at = EXCLUDED.token_expires_at,
        device_id = CASE WHEN merchant_pos_integrations.pos_merchant_id = EXCLUDED.pos_merchant_id
                         THEN merchant_pos_integrations.device_id END,
        updated_at = now()
  RETURNING id INTO v_link;
  INSERT INTO private.pos_credentials (link_id, access_token, refresh_token, expires_at)
  VALUES (v_link, p_access, p_refresh, p_expires)
  ON CONFLICT (link_id) DO UPDATE
    SET access_token = EXCLUDED.access_token, refresh_token = EXCLUDED.refresh_token,
        expires_at = EXCLUDED.expires_at, updated_at = now();
  RETURN jsonb_build_object('success', true);
END $$;
REVOKE ALL ON FUNCTION private.pos_link_store(bytea, text, bytea, bytea, timestamptz) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION private.pos_link_store(bytea, text, bytea, bytea, timestamptz) TO vorel_app;

-- The store's sealed tokens with the seller and device; no row when the store is not linked.
CREATE OR REPLACE FUNCTION private.pos_credentials_of(p_merchant uuid)
RETURNS TABLE (access_token bytea, refresh_token bytea, expires_at timestamptz, seller text, device_id text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
  SELECT c.access_token, c.refresh_token, c.expires_at, l.pos_merchant_id, l.device_id
    FROM public.merchant_pos_integrations l JOIN private.pos_credentials c ON c.link_id = l.id
   WHERE l.merchant_id = p_merchant AND l.provider = 'SQUARE';
$$;
REVOKE ALL ON FUNCTION private.pos_credentials_of(uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION private.pos_credentials_of(uuid) TO vorel_app;

CREATE OR REPLACE FUNCTION private.pos_credentials_renew(p_merchant uuid, p_access bytea, p_refresh bytea, p_expires timestamptz)
RETURNS void LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
  UPDATE private.pos_credentials c
     SET access_token = p_access, refresh_token = coalesce(p_refresh, c.refresh_token), expires_at = p_expires,
         updated_at = now()
    FROM public.merchant_pos_integrations l
   WHERE c.link_id = l.id AND l.merchant_id = p_merchant AND l.provider = 'SQUARE';
  UPDATE public.merchant_pos_integrations SET token_expires_at = p_expires, updated_at = now()
   WHERE merchant_id = p_merchant AND provider = 'SQUARE';
$$;
REVOKE ALL ON FUNCTION private.pos_credentials_renew(uuid, bytea, bytea, timestamptz) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION private.pos_credentials_renew(uuid, bytea, bytea, timestamptz) TO vorel_app;

-- The local row linked to a Square object, created or updated by `p_write` semantics of the caller.
CREATE OR REPLACE FUNCTION private.pos_linked(p_merchant uuid, p_kind text, p_external text)
RETURNS uuid LANGUAGE sql STABLE SET search_path = private, pg_temp AS $$
  SELECT local_id FROM private.pos_object_links WHERE merchant_id = p_merchant AND kind = p_kind AND external_id = p_external
$$;
REVOKE ALL ON FUNCTION private.pos_linked(uuid, text, text) FROM PUBLIC;

CREATE OR REPLACE FUNCTION private.pos_link(p_merchant uuid, p_kind text, p_external text, p_local uuid)
RETURNS uuid LANGUAGE sql VOLATILE SET search_path = private, pg_temp AS $$
  INSERT INTO private.pos_object_links (merchant_id, kind, external_id, local_id)
  VALUES (p_merchant, p_kind, p_external, p_local)
  ON CONFLICT (merchant_id, kind, external_id) DO UPDATE SET local_id = EXCLUDED.local_id
  RETURNING local_id
$$;
REVOKE ALL ON FUNCTION private.pos_link(uuid, text, text, uuid) FROM PUBLIC;

-- One Square catalogue import in one transaction: categories and modifier lists first, then items
-- linked to them by Square id. Objects seen before are updated; items no longer in Square are
-- soft-removed. Answers the counts the console shows.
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
REVOKE ALL ON FUNCTION private.square_import_catalog(uuid, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION private.square_import_catalog(uuid, jsonb) TO vorel_app;

-- Terminal checkouts: the amount due of an order (what remains of its subtotal, with its taxes).
CREATE OR REPLACE FUNCTION private.square_amount_due(p_merchant uuid, p_order uuid)
RETURNS jsonb LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
DECLARE
  ord public.orders%ROWTYPE;
  remaining numeric(12,2);
  tax numeric(12,2);
  v_currency text;
BEGIN
  SELECT * INTO ord FROM public.orders WHERE id = p_order AND merchant_id = p_merchant;
  IF NOT FOUND THEN
    RETURN private.failure('Order not found', 'order_not_found');
  END IF;
  IF ord.status = 'CANCELLED' THEN
    RETURN private.failure('A cancelled order cannot be paid', 'order_cancelled_unpaid');
  END IF;
  IF ord.paid THEN
    RETURN private.failure('This order is already paid', 'order_already_paid');
  END IF;
  remaining := greatest(ord.subtotal - ord.paid_base, 0);
  SELECT m.currency_code INTO v_currency FROM public.merchants m WHERE m.id = p_merchant;
  tax := private.share_tax(p_merchant, ord.subtotal, ord.paid_base, remaining);
  RETURN jsonb_build_object('success', true, 'share', remaining, 'amount', remaining + tax, 'currency', v_currency);
END $$;
REVOKE ALL ON FUNCTION private.square_amount_due(uuid, uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION private.square_amount_due(uuid, uuid) TO vorel_app;

CREATE OR REPLACE FUNCTION private.square_checkout_started(p_merchant uuid, p_order uuid, p_checkout text, p_amount numeric,
                                                p_share numeric)
RETURNS void LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
  INSERT INTO private.pos_terminal_checkouts (checkout_id, merchant_id, order_id, amount, share)
  VALUES (p_checkout, p_merchant, p_order, p_amount, p_share)
  ON CONFLICT (checkout_id) DO NOTHING;
$$;
REVOKE ALL ON FUNCTION private.square_checkout_started(uuid, uuid, text, numeric, numeric) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION private.square_checkout_started(uuid, uuid, text, numeric, numeric) TO vorel_app;

-- A verified checkout notification. Each event counts once; a completed checkout records its payment
-- through the payment procedure, as the store, exactly once and only for the amount that was asked.
-- A card charged for an order that was settled meanwhile is an over-payment staff must refund.
CREATE OR REPLACE FUNCTION private.square_checkout_event(p_event_id text, p_checkout text, p_status text, p_amount numeric)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
DECLARE
  c private.pos_terminal_checkouts%ROWTYPE;
  answer jsonb;
  paid boolean;
BEGIN
  INSERT INTO private.pos_webhook_events (event_id) VALUES (p_event_id) ON CONFLICT DO NOTHING;
  IF NOT FOUND THEN
    RETURN jsonb_build_object('success', true, 'outcome', 'replayed');
  END IF;
  SELECT * INTO c FROM private.pos_terminal_checkouts WHERE checkout_id = p_checkout FOR UPDATE;
  IF NOT FOUND THEN
    RETURN jsonb_build_object('success', true, 'outcome', 'unknown_checkout');
  END IF;
  -- A card can still complete a checkout staff cancelled here before Square heard of it.
  IF c.status NOT IN ('PENDING', 'CANCELED') OR (c.status = 'CANCELED' AND p_status <> 'COMPLETED') THEN
    RETURN jsonb_build_object('success', true, 'outcome', 'already_' || lower(c.status));
  END IF;
  IF p_status = 'CANCELED' OR p_status = 'CANCELLED' THEN
    PERFORM private.square_checkout_canceled(p_checkout);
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
  PERFORM set_config('vorel.completing_checkout', p_checkout, true);
  answer := public.process_order_payment(c.order_id, 'TERMINAL_PAY', c.amount - c.tip, c.discount, c.tip, c.share);
  PERFORM set_config('vorel.completing_checkout', '', true);
  paid := coalesce((answer->>'success')::boolean, false);
  UPDATE private.pos_terminal_checkouts
     SET status = CASE WHEN paid THEN 'COMPLETED' ELSE 'OVERPAID' END, completed_at = now()
   WHERE checkout_id = p_checkout;
  UPDATE public.orders SET terminal_due = NULL
   WHERE id = c.order_id AND NOT EXISTS (SELECT 1 FROM private.pos_terminal_checkouts WHERE order_id = c.order_id AND status = 'PENDING');
  IF NOT paid THEN
    INSERT INTO public.overpayments (merchant_id, order_id, checkout_id, amount, reason)
    VALUES (c.merchant_id, c.order_id, p_checkout, p_amount, coalesce(answer->>'message', 'The payment could not be recorded'))
    ON CONFLICT (checkout_id) DO NOTHING;
    RETURN jsonb_build_object('success', true, 'outcome', 'overpaid', 'refund', p_amount, 'payment', answer);
  END IF;
  RETURN jsonb_build_object('success', true, 'outcome', 'paid', 'payment', answer);
END $$;
REVOKE ALL ON FUNCTION private.square_checkout_event(text, text, text, numeric) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION private.square_checkout_event(text, text, text, numeric) TO vorel_app;

-- A terminal push repeated for the amount already waiting on the card is the same attempt (the first
-- answer may have been lost); only another amount is refused while a checkout waits.
CREATE OR REPLACE FUNCTION private.square_amount_due(p_merchant uuid, p_order uuid, p_discount numeric, p_tip numeric)
RETURNS jsonb LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
DECLARE
  due jsonb := private.square_amount_due(p_merchant, p_order);
  discount numeric(12,2);
  tip numeric(12,2);
  owed numeric(12,2);
  asked numeric(12,2);
  detail text;
BEGIN
  IF NOT (due->>'success')::boolean THEN
    RETURN due;
  END IF;
  discount := private.money_arg(p_discount, 'discount');
  tip := private.money_arg(p_tip, 'tip');
  owed := (due->>'amount')::numeric;
  IF discount > owed THEN
    RETURN private.failure(format('The discount is more than the %s due', owed), 'discount_over_due',
                           jsonb_build_object('due', owed::text));
  END IF;
  asked := owed - discount + tip;
  IF EXISTS (SELECT 1 FROM private.pos_terminal_checkouts c
              WHERE c.order_id = p_order AND c.status = 'PENDING' AND c.amount <> asked) THEN
    RETURN private.failure('A terminal checkout is already waiting for the card on this order', 'terminal_checkout_pending');
  END IF;
  RETURN due || jsonb_build_object('amount', asked, 'discount', discount, 'tip', tip);
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  GET STACKED DIAGNOSTICS detail = PG_EXCEPTION_DETAIL;
  RETURN private.refusal(SQLERRM, detail);
END $$;
REVOKE ALL ON FUNCTION private.square_amount_due(uuid, uuid, numeric, numeric) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION private.square_amount_due(uuid, uuid, numeric, numeric) TO vorel_app;

CREATE OR REPLACE FUNCTION private.square_checkout_started(p_merchant uuid, p_order uuid, p_checkout text, p_amount numeric,
                                                p_share numeric, p_discount numeric, p_tip numeric)
RETURNS void LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
  INSERT INTO private.pos_terminal_checkouts (checkout_id, merchant_id, order_id, amount, share, discount, tip)
  VALUES (p_checkout, p_merchant, p_order, p_amount, p_share, p_discount, p_tip)
  ON CONFLICT (checkout_id) DO NOTHING;
  UPDATE public.orders SET terminal_due = p_amount WHERE id = p_order AND merchant_id = p_merchant;
$$;
REVOKE ALL ON FUNCTION private.square_checkout_started(uuid, uuid, text, numeric, numeric, numeric, numeric) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION private.square_checkout_started(uuid, uuid, text, numeric, numeric, numeric, numeric) TO vorel_app;

-- The order's checkout still waiting for the card, for staff to cancel it at Square; null when none.
CREATE OR REPLACE FUNCTION private.square_pending_checkout(p_merchant uuid, p_order uuid) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
  SELECT checkout_id FROM private.pos_terminal_checkouts
   WHERE merchant_id = p_merchant AND order_id = p_order AND status = 'PENDING'
   ORDER BY created_at DESC LIMIT 1
$$;
REVOKE ALL ON FUNCTION private.square_pending_checkout(uuid, uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION private.square_pending_checkout(uuid, uuid) TO vorel_app;

-- Square cancelled the checkout (asked by staff, or timed out on the device): the counter may take the money.
CREATE OR REPLACE FUNCTION private.square_checkout_canceled(p_checkout text) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
DECLARE v_order uuid;
BEGIN
  UPDATE private.pos_terminal_checkouts SET status = 'CANCELED'
   WHERE checkout_id = p_checkout AND status = 'PENDING' RETURNING order_id INTO v_order;
  IF v_order IS NOT NULL AND NOT EXISTS (SELECT 1 FROM private.pos_terminal_checkouts WHERE order_id = v_order AND status = 'PENDING') THEN
    UPDATE public.orders SET terminal_due = NULL WHERE id = v_order;
  END IF;
END $$;
REVOKE ALL ON FUNCTION private.square_checkout_canceled(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION private.square_checkout_canceled(text) TO vorel_app;

-- The Terminal a device code paired becomes the store's checkout device.
CREATE OR REPLACE FUNCTION private.pos_device_paired(p_merchant uuid, p_device_id text)
RETURNS void LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
  UPDATE public.merchant_pos_integrations SET device_id = p_device_id, updated_at = now()
   WHERE merchant_id = p_merchant AND provider = 'SQUARE';
$$;
REVOKE ALL ON FUNCTION private.pos_device_paired(uuid, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION private.pos_device_paired(uuid, text) TO vorel_app;

-- Called once Square has revoked the authorisation.
CREATE OR REPLACE FUNCTION private.pos_link_remove(p_merchant uuid)
RETURNS boolean LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
BEGIN
  DELETE FROM public.merchant_pos_integrations WHERE merchant_id = p_merchant AND provider = 'SQUARE';
  RETURN FOUND;
END $$;
REVOKE ALL ON FUNCTION private.pos_link_remove(uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION private.pos_link_remove(uuid) TO vorel_app;

CREATE OR REPLACE FUNCTION private.square_checkout_attempt(p_merchant uuid, p_order uuid, p_cents bigint)
RETURNS text LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
DECLARE
  a private.pos_checkout_attempts%ROWTYPE;
  v_key text;
BEGIN
  PERFORM pg_advisory_xact_lock(hashtext('square-attempt:' || p_order::text));
  SELECT * INTO a FROM private.pos_checkout_attempts
   WHERE order_id = p_order AND merchant_id = p_merchant ORDER BY created_at DESC LIMIT 1;
  IF FOUND AND a.amount_cents = p_cents AND NOT a.closed AND (a.checkout_id IS NULL OR EXISTS (
       SELECT 1 FROM private.pos_terminal_checkouts c WHERE c.checkout_id = a.checkout_id AND c.status = 'PENDING')) THEN
    RETURN a.idempotency_key;
  END IF;
  v_key := gen_random_uuid()::text;
  INSERT INTO private.pos_checkout_attempts (idempotency_key, merchant_id, order_id, amount_cents)
  VALUES (v_key, p_merchant, p_order, p_cents);
  RETURN v_key;
END $$;
REVOKE ALL ON FUNCTION private.square_checkout_attempt(uuid, uuid, bigint) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION private.square_checkout_attempt(uuid, uuid, bigint) TO vorel_app;

-- Square's answer to an attempt; a checkout that already ended closes its attempt.
CREATE OR REPLACE FUNCTION private.square_checkout_answered(p_key text, p_checkout text, p_status text)
RETURNS void LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
  UPDATE private.pos_checkout_attempts
     SET checkout_id = p_checkout, closed = p_status NOT IN ('PENDING', 'IN_PROGRESS')
   WHERE idempotency_key = p_key;
$$;
REVOKE ALL ON FUNCTION private.square_checkout_answered(text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION private.square_checkout_answered(text, text, text) TO vorel_app;

-- The item's "Size" group from its priced variations; NULL (and any earlier group removed) when it has one size.
CREATE OR REPLACE FUNCTION private.square_import_sizes(p_merchant uuid, p_obj jsonb)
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
