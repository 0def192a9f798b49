-- The Square link's server-side state. Only the server's own role reaches these tables, through the
-- functions below, with the store id taken from a verified access token (or a single-use OAuth
-- state). Tokens arrive already sealed by the server; the sealing key never reaches the database.

CREATE TABLE private.pos_oauth_states (
  state_hash bytea PRIMARY KEY,
  merchant_id uuid NOT NULL REFERENCES public.merchants(id) ON DELETE CASCADE,
  app_origin text NOT NULL,
  expires_at timestamptz NOT NULL,
  used_at timestamptz,
  finished_at timestamptz
);

CREATE TABLE private.pos_credentials (
  link_id uuid PRIMARY KEY REFERENCES public.merchant_pos_integrations(id) ON DELETE CASCADE,
  access_token bytea NOT NULL,
  refresh_token bytea,
  expires_at timestamptz,
  updated_at timestamptz NOT NULL DEFAULT now()
);

-- Which local row stands for which Square object, so a second import updates instead of duplicating.
CREATE TABLE private.pos_object_links (
  merchant_id uuid NOT NULL REFERENCES public.merchants(id) ON DELETE CASCADE,
  kind text NOT NULL CHECK (kind IN ('category', 'modifier_list', 'modifier', 'item')),
  external_id text NOT NULL,
  local_id uuid NOT NULL,
  PRIMARY KEY (merchant_id, kind, external_id)
);

CREATE TABLE private.pos_terminal_checkouts (
  checkout_id text PRIMARY KEY,
  merchant_id uuid NOT NULL REFERENCES public.merchants(id) ON DELETE CASCADE,
  order_id uuid NOT NULL REFERENCES public.orders(id) ON DELETE CASCADE,
  amount numeric(12,2) NOT NULL,
  share numeric(12,2) NOT NULL,
  status text NOT NULL DEFAULT 'PENDING',
  created_at timestamptz NOT NULL DEFAULT now(),
  completed_at timestamptz
);

CREATE TABLE private.pos_webhook_events (
  event_id text PRIMARY KEY,
  received_at timestamptz NOT NULL DEFAULT now()
);

-- OAuth state: stored by its hash, bound to the store, short-lived, used once.
CREATE FUNCTION private.pos_oauth_begin(p_merchant uuid, p_state_hash bytea, p_app_origin text, p_ttl_seconds integer)
RETURNS void LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
  DELETE FROM private.pos_oauth_states WHERE expires_at < now() - interval '1 day';
  INSERT INTO private.pos_oauth_states (state_hash, merchant_id, app_origin, expires_at)
  VALUES (p_state_hash, p_merchant, p_app_origin, now() + make_interval(secs => p_ttl_seconds));
$$;

-- {merchant_id, app_origin} of a state seen for the first time while still valid; else {error, app_origin?}.
CREATE FUNCTION private.pos_oauth_take(p_state_hash bytea)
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

-- Saves the link once per taken state: the seller, the sealed tokens and their expiry. A reconnection
-- keeps the chosen device.
CREATE FUNCTION private.pos_link_store(p_state_hash bytea, p_seller text, p_access bytea, p_refresh bytea,
                                       p_expires timestamptz)
RETURNS void LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
DECLARE
  v_merchant uuid;
  v_link uuid;
BEGIN
  UPDATE private.pos_oauth_states SET finished_at = now()
   WHERE state_hash = p_state_hash AND used_at IS NOT NULL AND finished_at IS NULL
     AND used_at > now() - interval '10 minutes'
  RETURNING merchant_id INTO v_merchant;
  IF v_merchant IS NULL THEN
    RAISE EXCEPTION 'no authorisation in progress for this state' USING ERRCODE = '22023';
  END IF;
  INSERT INTO public.merchant_pos_integrations (merchant_id, provider, pos_merchant_id, token_expires_at)
  VALUES (v_merchant, 'SQUARE', p_seller, p_expires)
  ON CONFLICT (merchant_id, provider) DO UPDATE
    SET pos_merchant_id = EXCLUDED.pos_merchant_id, token_expires_at = EXCLUDED.token_expires_at, updated_at = now()
  RETURNING id INTO v_link;
  INSERT INTO private.pos_credentials (link_id, access_token, refresh_token, expires_at)
  VALUES (v_link, p_access, p_refresh, p_expires)
  ON CONFLICT (link_id) DO UPDATE
    SET access_token = EXCLUDED.access_token, refresh_token = EXCLUDED.refresh_token,
        expires_at = EXCLUDED.expires_at, updated_at = now();
END $$;

-- The store's sealed tokens with the seller and device; no row when the store is not linked.
CREATE FUNCTION private.pos_credentials_of(p_merchant uuid)
RETURNS TABLE (access_token bytea, refresh_token bytea, expires_at timestamptz, seller text, device_id text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
  SELECT c.access_token, c.refresh_token, c.expires_at, l.pos_merchant_id, l.device_id
    FROM public.merchant_pos_integrations l JOIN private.pos_credentials c ON c.link_id = l.id
   WHERE l.merchant_id = p_merchant AND l.provider = 'SQUARE';
$$;

CREATE FUNCTION private.pos_credentials_renew(p_merchant uuid, p_access bytea, p_refresh bytea, p_expires timestamptz)
RETURNS void LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
  UPDATE private.pos_credentials c
     SET access_token = p_access, refresh_token = coalesce(p_refresh, c.refresh_token), expires_at = p_expires,
         updated_at = now()
    FROM public.merchant_pos_integrations l
   WHERE c.link_id = l.id AND l.merchant_id = p_merchant AND l.provider = 'SQUARE';
  UPDATE public.merchant_pos_integrations SET token_expires_at = p_expires, updated_at = now()
   WHERE merchant_id = p_merchant AND provider = 'SQUARE';
$$;

-- The local row linked to a Square object, created or updated by `p_write` semantics of the caller.
CREATE FUNCTION private.pos_linked(p_merchant uuid, p_kind text, p_external text)
RETURNS uuid LANGUAGE sql STABLE SET search_path = private, pg_temp AS $$
  SELECT local_id FROM private.pos_object_links WHERE merchant_id = p_merchant AND kind = p_kind AND external_id = p_external
$$;

CREATE FUNCTION private.pos_link(p_merchant uuid, p_kind text, p_external text, p_local uuid)
RETURNS uuid LANGUAGE sql VOLATILE SET search_path = private, pg_temp AS $$
  INSERT INTO private.pos_object_links (merchant_id, kind, external_id, local_id)
  VALUES (p_merchant, p_kind, p_external, p_local)
  ON CONFLICT (merchant_id, kind, external_id) DO UPDATE SET local_id = EXCLUDED.local_id
  RETURNING local_id
$$;
