-- One cart per open table session, shared by every phone at the table. The phones are numbered in the
-- order they first touched the cart, so each line can say who added it without showing other phones'
-- ids. The version moves on with every change: a send names the version the diner saw, so the cart
-- becomes a round once however many phones press send at the same moment.
CREATE TABLE private.table_carts (
  session_id uuid PRIMARY KEY REFERENCES public.table_sessions(id) ON DELETE CASCADE,
  merchant_id uuid NOT NULL REFERENCES public.merchants(id) ON DELETE CASCADE,
  version bigint NOT NULL DEFAULT 0,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE private.cart_phones (
  session_id uuid NOT NULL REFERENCES private.table_carts(session_id) ON DELETE CASCADE,
  phone_id text NOT NULL CHECK (phone_id ~ '^[0-9a-f]{32}$'),
  number integer NOT NULL CHECK (number > 0),
  PRIMARY KEY (session_id, phone_id),
  UNIQUE (session_id, number)
);

CREATE TABLE private.cart_lines (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  session_id uuid NOT NULL REFERENCES private.table_carts(session_id) ON DELETE CASCADE,
  item_id uuid NOT NULL REFERENCES public.items(id) ON DELETE CASCADE,
  option_ids uuid[] NOT NULL DEFAULT '{}',
  quantity integer NOT NULL CHECK (quantity BETWEEN 1 AND 999),
  note text CHECK (length(note) <= 500),
  phone_number integer NOT NULL,
  created_at timestamptz NOT NULL DEFAULT clock_timestamp(),
  FOREIGN KEY (session_id, phone_number) REFERENCES private.cart_phones(session_id, number) ON DELETE CASCADE
);
CREATE INDEX cart_lines_session_idx ON private.cart_lines (session_id, created_at);
