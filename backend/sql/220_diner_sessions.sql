-- Diner pages belong to a table session: the diner procedures and the gateway's loader changed
-- signature (definitions/diner.sql, definitions/gateway.sql).

DROP FUNCTION IF EXISTS public.diner_submit_round(text, jsonb, text);
DROP FUNCTION IF EXISTS public.diner_call_staff(text, text, text);
DROP FUNCTION IF EXISTS gateway.event_messages(jsonb);
