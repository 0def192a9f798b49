-- A session that ended (its order paid or cancelled, or staff reset the table) still shows its phone
-- how the order ended; only writes are refused. The answer names no table, so no live ticket is issued
-- for a session that is over.
CREATE OR REPLACE FUNCTION public.diner_get_order(p_token text, p_session_id uuid)
RETURNS jsonb LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE tbl public.tables%ROWTYPE;
BEGIN
  tbl := private.table_by_token(p_token);
  IF p_session_id IS NOT NULL AND private.open_session_of(tbl) IS DISTINCT FROM p_session_id
     AND EXISTS (SELECT 1 FROM public.table_sessions s WHERE s.id = p_session_id AND s.table_id = tbl.id) THEN
    RETURN jsonb_build_object('success', true, 'ended', true, 'order', private.diner_order(p_session_id));
  END IF;
  PERFORM private.check_diner_session(tbl, p_session_id);
  RETURN jsonb_build_object('success', true, 'table_id', tbl.id, 'session_id', p_session_id,
                            'order', private.diner_order(p_session_id));
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  RETURN private.failure(SQLERRM);
END $$;
