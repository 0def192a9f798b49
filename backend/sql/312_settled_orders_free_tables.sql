-- An order that becomes paid or cancelled, by whatever path (counter, terminal notification, cancel),
-- ends its table visit once the visit has no other open order: the session ends and the table is free
-- for the next party, whether or not the console that settled it lives to reset it.

CREATE FUNCTION private.free_table_after_settling() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  IF NEW.session_id IS NULL OR EXISTS (
       SELECT 1 FROM public.orders o
        WHERE o.session_id = NEW.session_id AND o.id <> NEW.id AND NOT o.paid AND o.status <> 'CANCELLED') THEN
    RETURN NULL;
  END IF;
  UPDATE public.table_sessions SET ended_at = now() WHERE id = NEW.session_id AND ended_at IS NULL;
  UPDATE public.tables
     SET status = 'AVAILABLE', current_session_id = NULL, locked_at = NULL, locked_by = NULL
   WHERE current_session_id = NEW.session_id;
  RETURN NULL;
END $$;
REVOKE ALL ON FUNCTION private.free_table_after_settling() FROM PUBLIC;

CREATE TRIGGER orders_free_table_when_settled AFTER UPDATE OF paid, status ON public.orders FOR EACH ROW
  WHEN ((NEW.paid AND NOT OLD.paid) OR (NEW.status = 'CANCELLED' AND OLD.status <> 'CANCELLED'))
  EXECUTE FUNCTION private.free_table_after_settling();
