-- The Square link's server-owned fields, the seller each authorisation came from, Terminals paired
-- through device codes, revocation on disconnect, and one idempotency key per terminal checkout attempt.

-- A store writes only the device it chose; the seller and the authorisation's expiry are the server's.
REVOKE UPDATE ON public.merchant_pos_integrations FROM vorel_authenticated;
GRANT UPDATE (device_id, updated_at) ON public.merchant_pos_integrations TO vorel_authenticated;

ALTER TABLE private.pos_oauth_states ADD COLUMN seller text;

-- Saves the link once per taken state. A seller linked to another store is refused; a store that
-- links another seller forgets the Terminal it had. Answers {success} or {error}.
DROP FUNCTION private.pos_link_store(bytea, text, bytea, bytea, timestamptz);
CREATE FUNCTION private.pos_link_store(p_state_hash bytea, p_seller text, p_access bytea, p_refresh bytea,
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

-- The Terminal a device code paired becomes the store's checkout device.
CREATE FUNCTION private.pos_device_paired(p_merchant uuid, p_device_id text)
RETURNS void LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
  UPDATE public.merchant_pos_integrations SET device_id = p_device_id, updated_at = now()
   WHERE merchant_id = p_merchant AND provider = 'SQUARE';
$$;

-- Called once Square has revoked the authorisation.
CREATE FUNCTION private.pos_link_remove(p_merchant uuid)
RETURNS boolean LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
BEGIN
  DELETE FROM public.merchant_pos_integrations WHERE merchant_id = p_merchant AND provider = 'SQUARE';
  RETURN FOUND;
END $$;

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

-- One idempotency key per checkout attempt: a retry of an attempt whose request went unanswered, or
-- whose checkout is still pending for the same amount, sends the same key; anything else is a new attempt.
CREATE TABLE private.pos_checkout_attempts (
  idempotency_key text PRIMARY KEY,
  merchant_id uuid NOT NULL REFERENCES public.merchants(id) ON DELETE CASCADE,
  order_id uuid NOT NULL REFERENCES public.orders(id) ON DELETE CASCADE,
  amount_cents bigint NOT NULL,
  checkout_id text,
  closed boolean NOT NULL DEFAULT false,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX pos_checkout_attempts_order ON private.pos_checkout_attempts (order_id, created_at DESC);

CREATE FUNCTION private.square_checkout_attempt(p_merchant uuid, p_order uuid, p_cents bigint)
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

-- Square's answer to an attempt; a checkout that already ended closes its attempt.
CREATE FUNCTION private.square_checkout_answered(p_key text, p_checkout text, p_status text)
RETURNS void LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
  UPDATE private.pos_checkout_attempts
     SET checkout_id = p_checkout, closed = p_status NOT IN ('PENDING', 'IN_PROGRESS')
   WHERE idempotency_key = p_key;
$$;

REVOKE ALL ON FUNCTION private.pos_link_store(bytea, text, bytea, bytea, timestamptz), private.pos_device_paired(uuid, text),
  private.pos_link_remove(uuid), private.square_checkout_attempt(uuid, uuid, bigint),
  private.square_checkout_answered(text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION private.pos_link_store(bytea, text, bytea, bytea, timestamptz), private.pos_device_paired(uuid, text),
  private.pos_link_remove(uuid), private.square_checkout_attempt(uuid, uuid, bigint),
  private.square_checkout_answered(text, text, text) TO vorel_app;
