-- A diner's page belongs to the table session it joined. Once staff reset the table, that page may
-- add no round and see nothing more; scanning the code again joins the table's new session.
-- The gateway also tells each diner's socket which table and session a change concerns, with the
-- message shaped as the diner may see it.

DROP FUNCTION IF EXISTS public.diner_submit_round(text, jsonb, text);

DROP FUNCTION IF EXISTS public.diner_call_staff(text, text, text);

DROP FUNCTION IF EXISTS gateway.event_messages(jsonb);
