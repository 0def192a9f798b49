-- Whatever moves a visit to another table leaves the table it left on record.
CREATE FUNCTION private.note_session_move() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF NEW.table_id IS DISTINCT FROM OLD.table_id AND NOT OLD.table_id = ANY (NEW.moved_from) THEN
    NEW.moved_from := NEW.moved_from || OLD.table_id;
  END IF;
  RETURN NEW;
END $$;

CREATE TRIGGER table_sessions_note_move BEFORE UPDATE OF table_id ON public.table_sessions
  FOR EACH ROW EXECUTE FUNCTION private.note_session_move();

-- The session's order as the diner sees it. A phone at a table its party has moved away from follows
-- the order at the table it moved to (`moved_to`); its answer names that table, so the live ticket
-- it gets is the new table's. It never orders there: a round from the old code still finds the old
-- table, where this session is over.
CREATE OR REPLACE FUNCTION public.diner_get_order(p_token text, p_session_id uuid)
RETURNS jsonb LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  tbl public.tables%ROWTYPE;
  now_at public.tables%ROWTYPE;
BEGIN
  tbl := private.table_by_token(p_token);
  IF p_session_id IS NOT NULL AND private.open_session_of(tbl) IS DISTINCT FROM p_session_id THEN
    SELECT t.* INTO now_at FROM public.table_sessions s JOIN public.tables t ON t.id = s.table_id
     WHERE s.id = p_session_id AND tbl.id = ANY (s.moved_from) AND s.merchant_id = tbl.merchant_id
       AND t.is_active AND t.deleted_at IS NULL AND private.open_session_of(t) = s.id;
    IF FOUND THEN
      RETURN jsonb_build_object('success', true, 'table_id', now_at.id, 'session_id', p_session_id,
        'moved_to', jsonb_build_object('table_number', now_at.table_number, 'display_name', now_at.display_name),
        'order', private.diner_order(p_session_id));
    END IF;
    IF EXISTS (SELECT 1 FROM public.table_sessions s
                WHERE s.id = p_session_id AND (s.table_id = tbl.id OR tbl.id = ANY (s.moved_from))) THEN
      RETURN jsonb_build_object('success', true, 'ended', true, 'order', private.diner_order(p_session_id));
    END IF;
  END IF;
  PERFORM private.check_diner_session(tbl, p_session_id);
  RETURN jsonb_build_object('success', true, 'table_id', tbl.id, 'session_id', p_session_id,
                            'order', private.diner_order(p_session_id));
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  RETURN private.failure(SQLERRM);
END $$;

REVOKE ALL ON FUNCTION private.note_session_move() FROM PUBLIC;
