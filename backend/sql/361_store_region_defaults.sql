-- A new store starts in the currency and time zone its owner's region implies: the console sends them
-- with the template. Both are optional, so older callers still get a dollar store in UTC.
-- apply_merchant_template takes both (definitions/store.sql).
DROP FUNCTION IF EXISTS public.apply_merchant_template(uuid, text, text, jsonb);
