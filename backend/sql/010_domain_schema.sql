-- Domain tables of the console: stores, catalogue, floor, orders, service requests, printers.
-- Money is numeric(12,2); every row carries created_at/updated_at, updated_at kept by trigger.

CREATE TABLE public.merchants (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  owner_id uuid REFERENCES auth.users(id) ON DELETE SET NULL,
  name text NOT NULL DEFAULT '',
  slug text NOT NULL UNIQUE CHECK (slug ~ '^[a-z0-9][a-z0-9-]{0,62}$'),
  restaurant_type text,
  currency_code text NOT NULL DEFAULT 'USD' CHECK (currency_code ~ '^[A-Z]{3}$'),
  currency text DEFAULT '$',
  default_language_code text NOT NULL DEFAULT 'en-US',
  supported_languages jsonb NOT NULL DEFAULT '["en-US"]' CHECK (jsonb_typeof(supported_languages) = 'array'),
  taxes jsonb NOT NULL DEFAULT '[]' CHECK (jsonb_typeof(taxes) = 'array'),
  address text,
  phone text,
  email text,
  logo_url text,
  cover_image_url text,
  order_number_type text NOT NULL DEFAULT 'TIMESTAMP' CHECK (order_number_type IN ('TIMESTAMP', 'SEQUENTIAL')),
  timezone text NOT NULL DEFAULT 'UTC',
  business_name text,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE UNIQUE INDEX merchants_owner_idx ON public.merchants (owner_id) WHERE owner_id IS NOT NULL;

CREATE TABLE public.merchant_templates (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  name text NOT NULL,
  description text NOT NULL DEFAULT '',
  thumbnail_url text,
  is_active boolean NOT NULL DEFAULT true,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);

-- The catalogue a template creates, as one document per template (see apply_merchant_template).
CREATE TABLE private.merchant_template_content (
  template_id uuid PRIMARY KEY REFERENCES public.merchant_templates(id) ON DELETE CASCADE,
  content jsonb NOT NULL CHECK (jsonb_typeof(content) = 'object')
);

CREATE TABLE public.languages (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  code text NOT NULL UNIQUE,
  name text NOT NULL,
  native_name text NOT NULL,
  flag_emoji text,
  is_active boolean NOT NULL DEFAULT true,
  sort_order integer NOT NULL DEFAULT 0,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE public.merchant_pos_integrations (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  merchant_id uuid NOT NULL REFERENCES public.merchants(id) ON DELETE CASCADE,
  provider text NOT NULL CHECK (provider IN ('SQUARE')),
  pos_merchant_id text,
  device_id text,
  token_expires_at timestamptz,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  UNIQUE (merchant_id, provider)
);

CREATE TABLE public.categories (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  merchant_id uuid NOT NULL REFERENCES public.merchants(id) ON DELETE CASCADE,
  default_name text NOT NULL,
  default_description text,
  sort_order integer NOT NULL DEFAULT 0,
  is_active boolean NOT NULL DEFAULT true,
  icon_name text,
  icon_background_color text,
  deleted_at timestamptz,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX categories_merchant_updated_idx ON public.categories (merchant_id, updated_at);

CREATE TABLE public.items (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  merchant_id uuid NOT NULL REFERENCES public.merchants(id) ON DELETE CASCADE,
  category_id uuid REFERENCES public.categories(id) ON DELETE SET NULL,
  default_name text NOT NULL,
  default_description text,
  base_price numeric(12,2) NOT NULL DEFAULT 0 CHECK (base_price >= 0),
  image_large_url text,
  is_available boolean NOT NULL DEFAULT true,
  is_active boolean NOT NULL DEFAULT true,
  is_best_seller boolean NOT NULL DEFAULT false,
  is_recommended boolean NOT NULL DEFAULT false,
  is_spicy boolean NOT NULL DEFAULT false,
  total_sold integer NOT NULL DEFAULT 0 CHECK (total_sold >= 0),
  sort_order integer NOT NULL DEFAULT 0,
  deleted_at timestamptz,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX items_merchant_updated_idx ON public.items (merchant_id, updated_at);
CREATE INDEX items_category_idx ON public.items (category_id);

CREATE TABLE public.modifier_groups (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  merchant_id uuid NOT NULL REFERENCES public.merchants(id) ON DELETE CASCADE,
  name text NOT NULL,
  description text,
  selection_type text NOT NULL DEFAULT 'single' CHECK (lower(selection_type) IN ('single', 'multiple')),
  is_required boolean NOT NULL DEFAULT false,
  min_selections integer NOT NULL DEFAULT 0 CHECK (min_selections >= 0),
  max_selections integer CHECK (max_selections IS NULL OR (max_selections >= 1 AND max_selections >= min_selections)),
  sort_order integer NOT NULL DEFAULT 0,
  is_active boolean NOT NULL DEFAULT true,
  deleted_at timestamptz,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX modifier_groups_merchant_updated_idx ON public.modifier_groups (merchant_id, updated_at);

CREATE TABLE public.modifier_options (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  group_id uuid NOT NULL REFERENCES public.modifier_groups(id) ON DELETE CASCADE,
  name text NOT NULL,
  description text,
  price_adjustment numeric(12,2) NOT NULL DEFAULT 0,
  is_default boolean NOT NULL DEFAULT false,
  sort_order integer NOT NULL DEFAULT 0,
  is_active boolean NOT NULL DEFAULT true,
  deleted_at timestamptz,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX modifier_options_group_idx ON public.modifier_options (group_id, sort_order);
CREATE INDEX modifier_options_updated_idx ON public.modifier_options (updated_at);

CREATE TABLE public.item_modifier_groups (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  item_id uuid NOT NULL REFERENCES public.items(id) ON DELETE CASCADE,
  modifier_group_id uuid NOT NULL REFERENCES public.modifier_groups(id) ON DELETE CASCADE,
  sort_order integer NOT NULL DEFAULT 0,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  UNIQUE (item_id, modifier_group_id)
);
CREATE INDEX item_modifier_groups_group_idx ON public.item_modifier_groups (modifier_group_id);

CREATE TABLE public.item_translations (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  item_id uuid NOT NULL REFERENCES public.items(id) ON DELETE CASCADE,
  language_code text NOT NULL CHECK (language_code <> ''),
  translated_name text NOT NULL,
  translated_description text,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  UNIQUE (item_id, language_code)
);

CREATE TABLE public.category_translations (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  category_id uuid NOT NULL REFERENCES public.categories(id) ON DELETE CASCADE,
  language_code text NOT NULL CHECK (language_code <> ''),
  translated_name text NOT NULL,
  translated_description text,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  UNIQUE (category_id, language_code)
);

CREATE TABLE public.tables (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  merchant_id uuid NOT NULL REFERENCES public.merchants(id) ON DELETE CASCADE,
  table_number text NOT NULL CHECK (btrim(table_number) <> ''),
  display_name text,
  local text,
  capacity integer NOT NULL DEFAULT 4 CHECK (capacity >= 1),
  table_shape text NOT NULL DEFAULT 'square' CHECK (table_shape IN ('square', 'round', 'rectangle', 'bar')),
  is_active boolean NOT NULL DEFAULT true,
  status text NOT NULL DEFAULT 'AVAILABLE'
    CHECK (status IN ('AVAILABLE', 'ACTIVE', 'SERVICE_NEEDED', 'BILL_REQUESTED', 'RESERVED')),
  qr_code_token text UNIQUE CHECK (qr_code_token IS NULL OR length(qr_code_token) BETWEEN 4 AND 64),
  current_session_id uuid,
  locked_at timestamptz,
  locked_by uuid,
  deleted_at timestamptz,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX tables_merchant_updated_idx ON public.tables (merchant_id, updated_at);

CREATE TABLE public.table_sessions (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  merchant_id uuid NOT NULL REFERENCES public.merchants(id) ON DELETE CASCADE,
  table_id uuid NOT NULL REFERENCES public.tables(id) ON DELETE CASCADE,
  started_at timestamptz NOT NULL DEFAULT now(),
  ended_at timestamptz CHECK (ended_at IS NULL OR ended_at >= started_at),
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX table_sessions_table_idx ON public.table_sessions (table_id, started_at);
CREATE UNIQUE INDEX table_sessions_one_open_idx ON public.table_sessions (table_id) WHERE ended_at IS NULL;
CREATE INDEX table_sessions_merchant_updated_idx ON public.table_sessions (merchant_id, updated_at);

ALTER TABLE public.tables
  ADD CONSTRAINT tables_current_session_fk FOREIGN KEY (current_session_id)
  REFERENCES public.table_sessions(id) ON DELETE SET NULL;

CREATE TABLE public.orders (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  merchant_id uuid NOT NULL REFERENCES public.merchants(id) ON DELETE CASCADE,
  table_id uuid REFERENCES public.tables(id) ON DELETE SET NULL,
  table_number text,
  session_id uuid REFERENCES public.table_sessions(id) ON DELETE SET NULL,
  order_number text NOT NULL,
  status text NOT NULL DEFAULT 'PENDING' CHECK (status IN ('PENDING', 'CONFIRMED', 'COMPLETED', 'CANCELLED')),
  paid boolean NOT NULL DEFAULT false,
  subtotal numeric(12,2) NOT NULL DEFAULT 0 CHECK (subtotal >= 0),
  tax_amount numeric(12,2) NOT NULL DEFAULT 0 CHECK (tax_amount >= 0),
  total_amount numeric(12,2) NOT NULL DEFAULT 0 CHECK (total_amount >= 0),
  tax_details jsonb NOT NULL DEFAULT '[]' CHECK (jsonb_typeof(tax_details) = 'array'),
  business_date date NOT NULL,
  last_printed_round integer NOT NULL DEFAULT 0 CHECK (last_printed_round >= 0),
  kitchen_notes text,
  cancel_reason text,
  confirmed_at timestamptz,
  completed_at timestamptz,
  cancelled_at timestamptz,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  UNIQUE (merchant_id, order_number)
);
CREATE INDEX orders_merchant_updated_idx ON public.orders (merchant_id, updated_at);
CREATE INDEX orders_merchant_created_idx ON public.orders (merchant_id, created_at DESC);
CREATE INDEX orders_merchant_day_status_idx ON public.orders (merchant_id, business_date, status);
CREATE INDEX orders_merchant_status_idx ON public.orders (merchant_id, status);
CREATE INDEX orders_session_created_idx ON public.orders (session_id, created_at);
CREATE INDEX orders_table_idx ON public.orders (table_id);

CREATE TABLE public.order_items (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  order_id uuid NOT NULL REFERENCES public.orders(id) ON DELETE CASCADE,
  item_id uuid REFERENCES public.items(id) ON DELETE SET NULL,
  item_name text NOT NULL,
  item_image_url text,
  quantity integer NOT NULL CHECK (quantity BETWEEN 1 AND 999),
  unit_price numeric(12,2) NOT NULL CHECK (unit_price >= 0),
  line_total numeric(12,2) NOT NULL CHECK (line_total >= 0),
  selected_modifiers jsonb NOT NULL DEFAULT '[]' CHECK (jsonb_typeof(selected_modifiers) = 'array'),
  special_instructions text,
  preparation_status text NOT NULL DEFAULT 'PENDING'
    CHECK (preparation_status IN ('PENDING', 'PREPARING', 'READY', 'SERVED', 'CANCELLED')),
  submission_round integer NOT NULL DEFAULT 1 CHECK (submission_round >= 1),
  round_number integer GENERATED ALWAYS AS (submission_round) STORED,
  submitted_at timestamptz NOT NULL DEFAULT now(),
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX order_items_order_idx ON public.order_items (order_id, submission_round);
CREATE INDEX order_items_updated_idx ON public.order_items (updated_at);

CREATE TABLE public.payments (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  merchant_id uuid NOT NULL REFERENCES public.merchants(id) ON DELETE CASCADE,
  order_id uuid NOT NULL REFERENCES public.orders(id) ON DELETE CASCADE,
  method text NOT NULL
    CHECK (method IN ('CREDIT_CARD', 'CASH', 'QR_PAY', 'OTHER', 'SPLIT_BILL', 'TERMINAL_PAY')),
  amount numeric(12,2) NOT NULL CHECK (amount >= 0),
  paid_at timestamptz NOT NULL DEFAULT now(),
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE UNIQUE INDEX payments_one_per_order_idx ON public.payments (order_id);
CREATE INDEX payments_merchant_updated_idx ON public.payments (merchant_id, updated_at);

CREATE TABLE public.service_requests (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  merchant_id uuid NOT NULL REFERENCES public.merchants(id) ON DELETE CASCADE,
  table_id uuid REFERENCES public.tables(id) ON DELETE SET NULL,
  session_id uuid REFERENCES public.table_sessions(id) ON DELETE SET NULL,
  table_number text,
  request_type_code text NOT NULL
    CHECK (request_type_code IN ('GENERAL_SERVICE', 'REFILL_WATER', 'REQUEST_BILL', 'CLEAR_TABLE', 'ORDER_ASSISTANCE')),
  note text,
  status text NOT NULL DEFAULT 'PENDING' CHECK (status IN ('PENDING', 'ACKNOWLEDGED', 'COMPLETED')),
  acknowledged_by uuid,
  acknowledged_at timestamptz,
  completed_at timestamptz,
  deleted_at timestamptz,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX service_requests_merchant_updated_idx ON public.service_requests (merchant_id, updated_at);
CREATE INDEX service_requests_merchant_created_idx ON public.service_requests (merchant_id, created_at);
CREATE INDEX service_requests_merchant_status_idx ON public.service_requests (merchant_id, status);

CREATE TABLE public.printers (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  merchant_id uuid NOT NULL REFERENCES public.merchants(id) ON DELETE CASCADE,
  name text NOT NULL,
  location text CHECK (location IS NULL OR location IN ('', 'FRONT', 'KITCHEN', 'BAR', 'DESSERT')),
  connection_type text CHECK (connection_type IS NULL OR connection_type IN ('NETWORK', 'USB')),
  ip_address text,
  port text CHECK (port IS NULL OR port = '' OR (port ~ '^[0-9]{1,5}$' AND port::integer BETWEEN 1 AND 65535)),
  usb_system_name text,
  character_set text,
  is_auto_print boolean NOT NULL DEFAULT false,
  is_active boolean NOT NULL DEFAULT true,
  deleted_at timestamptz,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX printers_merchant_updated_idx ON public.printers (merchant_id, updated_at);

-- Per-store, per-day counter behind SEQUENTIAL order numbers.
CREATE TABLE private.order_number_counters (
  merchant_id uuid NOT NULL REFERENCES public.merchants(id) ON DELETE CASCADE,
  business_date date NOT NULL,
  last_value integer NOT NULL,
  PRIMARY KEY (merchant_id, business_date)
);

-- Accounts point at their store; a store remembers who created it.
ALTER TABLE auth.users
  ADD CONSTRAINT users_merchant_fk FOREIGN KEY (merchant_id)
  REFERENCES public.merchants(id) ON DELETE SET NULL;
