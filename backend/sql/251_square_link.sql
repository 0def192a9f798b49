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
