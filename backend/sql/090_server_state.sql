-- What the server itself keeps: sessions, one-time links, mail, stored images, idempotent replies
-- and rate-limit windows. Only the server's own role reaches these schemas.

CREATE TABLE auth.refresh_tokens (
  id bigserial PRIMARY KEY,
  token_hash text NOT NULL UNIQUE,
  user_id uuid NOT NULL REFERENCES auth.users(id) ON DELETE CASCADE,
  family uuid NOT NULL,
  revoked boolean NOT NULL DEFAULT false,
  created_at timestamptz NOT NULL DEFAULT now(),
  expires_at timestamptz NOT NULL,
  revoked_at timestamptz
);
CREATE INDEX refresh_tokens_family_idx ON auth.refresh_tokens (family);
CREATE INDEX refresh_tokens_user_idx ON auth.refresh_tokens (user_id) WHERE NOT revoked;

CREATE TABLE auth.one_time_tokens (
  token_hash text PRIMARY KEY,
  user_id uuid NOT NULL REFERENCES auth.users(id) ON DELETE CASCADE,
  kind text NOT NULL CHECK (kind IN ('recovery', 'signup')),
  created_at timestamptz NOT NULL DEFAULT now(),
  expires_at timestamptz NOT NULL,
  used_at timestamptz
);

CREATE TABLE auth.mail_outbox (
  id bigserial PRIMARY KEY,
  recipient text NOT NULL,
  subject text NOT NULL,
  body text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  sent_at timestamptz
);

GRANT SELECT, INSERT, UPDATE, DELETE ON auth.refresh_tokens, auth.one_time_tokens, auth.mail_outbox TO vorel_app;
GRANT USAGE ON SEQUENCE auth.refresh_tokens_id_seq, auth.mail_outbox_id_seq TO vorel_app;

CREATE SCHEMA IF NOT EXISTS storage;
REVOKE ALL ON SCHEMA storage FROM PUBLIC;
GRANT USAGE ON SCHEMA storage TO vorel_app;

CREATE TABLE storage.objects (
  id uuid NOT NULL DEFAULT gen_random_uuid() UNIQUE,
  bucket text NOT NULL,
  name text NOT NULL,
  folder text NOT NULL,
  merchant_id uuid NOT NULL,
  owner_id uuid REFERENCES auth.users(id) ON DELETE SET NULL,
  content_type text NOT NULL,
  size bigint NOT NULL CHECK (size >= 0),
  cache_control text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (bucket, name)
);
CREATE INDEX objects_folder_idx ON storage.objects (bucket, folder, name);
GRANT SELECT, INSERT, UPDATE, DELETE ON storage.objects TO vorel_app;

CREATE TABLE private.idempotency_keys (
  caller text NOT NULL,
  key text NOT NULL,
  fingerprint text NOT NULL,
  status int,
  body text,
  created_at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (caller, key)
);
CREATE INDEX idempotency_keys_created_idx ON private.idempotency_keys (created_at);

CREATE TABLE private.rate_limits (
  bucket text NOT NULL,
  window_start timestamptz NOT NULL,
  hits int NOT NULL,
  PRIMARY KEY (bucket, window_start)
);

GRANT SELECT, INSERT, UPDATE, DELETE ON private.idempotency_keys, private.rate_limits TO vorel_app;
