-- A round refused because the menu moved on names every line it can no longer serve, not only the
-- first, so the diner's page can say which and send the rest.
CREATE OR REPLACE FUNCTION private.diner_unavailable_lines(p_merchant_id uuid, p_items jsonb) RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT string_agg(format('"%s"', i.default_name), ', ' ORDER BY e.n)
    FROM jsonb_array_elements(CASE WHEN jsonb_typeof(p_items) = 'array' THEN p_items ELSE '[]' END)
         WITH ORDINALITY AS e(line, n)
    JOIN public.items i ON private.is_uuid(e.line->>'item_id') AND i.id = (e.line->>'item_id')::uuid
   WHERE i.merchant_id = p_merchant_id AND NOT (i.is_available AND i.is_active AND i.deleted_at IS NULL)
$$;

CREATE OR REPLACE FUNCTION public.diner_submit_round(p_token text, p_items jsonb, p_notes text DEFAULT '',
                                                     p_session_id uuid DEFAULT NULL)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  tbl public.tables%ROWTYPE;
  gone text;
BEGIN
  SELECT * INTO tbl FROM public.tables WHERE id = (private.table_by_token(p_token)).id FOR UPDATE;
  PERFORM private.check_diner_session(tbl, p_session_id);
  gone := private.diner_unavailable_lines(tbl.merchant_id, p_items);
  IF gone IS NOT NULL THEN
    PERFORM private.reject(format('No longer available: %s', gone));
  END IF;
  RETURN private.add_round(tbl.id, tbl.merchant_id, private.price_lines(tbl.merchant_id, p_items), p_notes, true)
         || jsonb_build_object('table_id', tbl.id);
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  RETURN private.failure(SQLERRM);
END $$;
REVOKE ALL ON FUNCTION private.diner_unavailable_lines(uuid, jsonb) FROM PUBLIC;
