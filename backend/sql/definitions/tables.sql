-- The floor: resetting a table, refusing to reserve one with seated diners, moving and merging visits.
-- Applied again, as a whole, whenever its text changes (after the numbered migrations, in file name
-- order): every statement must be repeatable, and a trigger or policy may name only what exists by then.

CREATE OR REPLACE FUNCTION public.reset_table_full(p_table_id uuid)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE tbl public.tables%ROWTYPE;
BEGIN
  SELECT * INTO tbl FROM public.tables
   WHERE id = p_table_id AND merchant_id = auth.merchant_id() FOR UPDATE;
  IF NOT FOUND THEN
    RETURN private.failure('Table not found', 'table_not_found');
  END IF;
  UPDATE public.table_sessions SET ended_at = now() WHERE table_id = tbl.id AND ended_at IS NULL;
  UPDATE public.tables
     SET status = 'AVAILABLE', current_session_id = NULL, locked_at = NULL, locked_by = NULL
   WHERE id = tbl.id;
  RETURN jsonb_build_object('success', true, 'table_id', tbl.id, 'ended_session_id', tbl.current_session_id);
END $$;
REVOKE ALL ON FUNCTION public.reset_table_full(uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.reset_table_full(uuid) TO vorel_authenticated;

-- A table with seated diners cannot be reserved: a reservation later undone would write AVAILABLE over
-- the open session, and the floor would show an occupied table as free.
CREATE OR REPLACE FUNCTION private.refuse_reserving_open_table() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF NEW.status = 'RESERVED' AND OLD.status IS DISTINCT FROM 'RESERVED'
     AND (NEW.current_session_id IS NOT NULL
          OR EXISTS (SELECT 1 FROM public.table_sessions s WHERE s.table_id = NEW.id AND s.ended_at IS NULL)) THEN
    RAISE EXCEPTION 'Table % has an open session and cannot be reserved', NEW.table_number
      USING ERRCODE = 'P0001',
            DETAIL = jsonb_build_object('code', 'table_in_use', 'params', jsonb_build_object('table', NEW.table_number))::text;
  END IF;
  RETURN NEW;
END $$;

CREATE OR REPLACE TRIGGER tables_reserve_guard BEFORE UPDATE OF status ON public.tables FOR EACH ROW
  EXECUTE FUNCTION private.refuse_reserving_open_table();

-- The table row of the caller's store, locked; raises when it is not the caller's or is removed.
CREATE OR REPLACE FUNCTION private.store_table_for_update(p_table_id uuid) RETURNS public.tables
LANGUAGE plpgsql AS $$
DECLARE tbl public.tables%ROWTYPE;
BEGIN
  SELECT * INTO tbl FROM public.tables
   WHERE id = p_table_id AND merchant_id = auth.merchant_id() AND is_active AND deleted_at IS NULL FOR UPDATE;
  IF NOT FOUND THEN
    PERFORM private.reject('Table not found', 'table_not_found');
  END IF;
  RETURN tbl;
END $$;
REVOKE ALL ON FUNCTION private.store_table_for_update(uuid) FROM PUBLIC;

CREATE OR REPLACE FUNCTION private.table_label(p_table public.tables) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN p_table.table_number ~* '^\s*table\b' THEN p_table.table_number
              ELSE 'Table ' || p_table.table_number END
$$;
REVOKE ALL ON FUNCTION private.table_label(public.tables) FROM PUBLIC;

-- A party that changes tables takes its visit along: the session, its orders and its open calls move
-- to a free table, and the old table is free. Two parties that join share one bill: the other table's
-- open orders pour their lines into this table's open order, whose rounds keep the kitchen's record of
-- what was printed, and its unsent cart into this table's cart; the other table is free, and its
-- ended session names the visit it joined. Money already taken stays with its own order: a paid
-- or partly paid order, or one waiting on the card terminal, is never merged.
--
-- Both rows locked in one order, whichever the caller names first, so two moves never deadlock.
CREATE OR REPLACE FUNCTION private.lock_table_pair(p_a uuid, p_b uuid) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM 1 FROM public.tables WHERE id IN (p_a, p_b) ORDER BY id FOR UPDATE;
END $$;
REVOKE ALL ON FUNCTION private.lock_table_pair(uuid, uuid) FROM PUBLIC;

CREATE OR REPLACE FUNCTION public.move_table_order(p_from_table_id uuid, p_to_table_id uuid)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  src public.tables%ROWTYPE;
  dst public.tables%ROWTYPE;
  v_session uuid;
  detail text;
BEGIN
  IF p_from_table_id = p_to_table_id THEN
    RETURN private.failure('Choose another table', 'choose_another_table');
  END IF;
  PERFORM private.lock_table_pair(p_from_table_id, p_to_table_id);
  src := private.store_table_for_update(p_from_table_id);
  dst := private.store_table_for_update(p_to_table_id);
  v_session := private.open_session_of(src);
  IF v_session IS NULL THEN
    RETURN private.failure(format('%s has no open order to move', private.table_label(src)), 'table_nothing_to_move',
                           jsonb_build_object('table', src.table_number));
  END IF;
  IF dst.status <> 'AVAILABLE' OR private.open_session_of(dst) IS NOT NULL THEN
    RETURN private.failure(format('%s is not free', private.table_label(dst)), 'table_not_free',
                           jsonb_build_object('table', dst.table_number));
  END IF;

  UPDATE public.table_sessions SET table_id = dst.id WHERE id = v_session;
  UPDATE public.orders SET table_id = dst.id, table_number = dst.table_number WHERE session_id = v_session;
  UPDATE public.service_requests SET table_id = dst.id, table_number = dst.table_number
   WHERE session_id = v_session AND status <> 'COMPLETED';
  UPDATE public.tables
     SET status = CASE WHEN id = dst.id THEN src.status ELSE 'AVAILABLE' END,
         current_session_id = CASE WHEN id = dst.id THEN v_session END,
         locked_at = NULL, locked_by = NULL
   WHERE id IN (src.id, dst.id);
  RETURN jsonb_build_object('success', true, 'session_id', v_session, 'from_table_id', src.id,
                            'table_id', dst.id, 'table_number', dst.table_number);
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  GET STACKED DIAGNOSTICS detail = PG_EXCEPTION_DETAIL;
  RETURN private.refusal(SQLERRM, detail);
END $$;
REVOKE ALL ON FUNCTION public.move_table_order(uuid, uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.move_table_order(uuid, uuid) TO vorel_authenticated;

-- The open orders of a table's visit, oldest first; raises when there is none or one holds money.
CREATE OR REPLACE FUNCTION private.mergeable_orders(p_table public.tables) RETURNS uuid[]
LANGUAGE plpgsql AS $$
DECLARE
  v_session uuid := private.open_session_of(p_table);
  ids uuid[];
BEGIN
  SELECT array_agg(o.id ORDER BY o.created_at, o.id) INTO ids FROM public.orders o
   WHERE o.session_id = v_session AND o.status IN ('PENDING', 'CONFIRMED') AND NOT o.paid;
  IF ids IS NULL THEN
    PERFORM private.reject(format('%s has no open order', private.table_label(p_table)), 'table_no_open_order',
                           jsonb_build_object('table', p_table.table_number));
  END IF;
  PERFORM 1 FROM public.orders WHERE id = ANY (ids) FOR UPDATE;
  IF EXISTS (SELECT 1 FROM public.orders WHERE id = ANY (ids) AND (amount_paid > 0 OR terminal_due IS NOT NULL)) THEN
    PERFORM private.reject(format('%s has a payment on its order; settle it before merging',
                                  private.table_label(p_table)), 'table_has_payment',
                           jsonb_build_object('table', p_table.table_number));
  END IF;
  RETURN ids;
END $$;
REVOKE ALL ON FUNCTION private.mergeable_orders(public.tables) FROM PUBLIC;

-- Rounds of the merged order: every round the kitchen already has comes first, so one printed-round
-- mark still tells printed from new; within each part, the kept order's rounds lead, in their order.
CREATE OR REPLACE FUNCTION private.merged_rounds(p_orders uuid[], p_printed integer[])
RETURNS TABLE (order_id uuid, old_round integer, new_round integer)
LANGUAGE sql STABLE AS $$
  WITH r AS (
    SELECT DISTINCT i.order_id, i.submission_round AS round, o.ord,
           i.submission_round > p_printed[o.ord] AS unprinted
      FROM unnest(p_orders) WITH ORDINALITY AS o(id, ord)
      JOIN public.order_items i ON i.order_id = o.id)
  SELECT r.order_id, r.round, (row_number() OVER (ORDER BY r.unprinted, r.ord, r.round))::integer FROM r
$$;
REVOKE ALL ON FUNCTION private.merged_rounds(uuid[], integer[]) FROM PUBLIC;

CREATE OR REPLACE FUNCTION public.merge_table_orders(p_table_id uuid, p_other_table_id uuid)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  keep public.tables%ROWTYPE;
  other public.tables%ROWTYPE;
  kept uuid[];
  merged uuid[];
  target public.orders%ROWTYPE;
  printed integer[];
  v_session uuid;
  v_other_session uuid;
  notes jsonb;
  printed_rounds integer;
  detail text;
BEGIN
  IF p_table_id = p_other_table_id THEN
    RETURN private.failure('Choose another table', 'choose_another_table');
  END IF;
  PERFORM private.lock_table_pair(p_table_id, p_other_table_id);
  keep := private.store_table_for_update(p_table_id);
  other := private.store_table_for_update(p_other_table_id);
  kept := private.mergeable_orders(keep);
  merged := private.mergeable_orders(other);
  v_session := keep.current_session_id;
  v_other_session := other.current_session_id;
  SELECT * INTO target FROM public.orders WHERE id = kept[array_length(kept, 1)];
  -- The kept order first, then the others oldest first, each with its own printed-round mark.
  merged := array_prepend(target.id, array_remove(kept, target.id) || merged);
  SELECT array_agg(o.last_printed_round ORDER BY m.ord) INTO printed
    FROM unnest(merged) WITH ORDINALITY AS m(id, ord) JOIN public.orders o ON o.id = m.id;

  SELECT coalesce(jsonb_object_agg(r.new_round::text, p.round_notes ->> r.old_round::text)
                    FILTER (WHERE p.round_notes ? r.old_round::text), '{}'),
         count(*) FILTER (WHERE r.old_round <= printed[array_position(merged, r.order_id)])
    INTO notes, printed_rounds
    FROM private.merged_rounds(merged, printed) r JOIN public.orders p ON p.id = r.order_id;
  UPDATE public.order_items i SET order_id = target.id, submission_round = r.new_round
    FROM private.merged_rounds(merged, printed) r WHERE i.order_id = r.order_id AND i.submission_round = r.old_round;
  UPDATE public.orders o
     SET status = CASE WHEN EXISTS (SELECT 1 FROM public.orders p WHERE p.id = ANY (merged) AND p.status = 'PENDING')
                       THEN 'PENDING' ELSE 'CONFIRMED' END,
         last_printed_round = printed_rounds, round_notes = notes,
         kitchen_notes = (SELECT string_agg(p.kitchen_notes, E'\n' ORDER BY m.ord)
                            FROM unnest(merged) WITH ORDINALITY AS m(id, ord) JOIN public.orders p ON p.id = m.id
                           WHERE nullif(btrim(p.kitchen_notes), '') IS NOT NULL)
   WHERE o.id = target.id;
  -- Before its orders close, which may end the other visit and drop its cart.
  PERFORM private.pour_cart(keep.merchant_id, v_other_session, v_session);
  UPDATE public.table_sessions SET merged_into = v_session WHERE id = v_other_session;
  UPDATE public.orders
     SET status = 'CANCELLED', cancelled_at = now(), kitchen_notes = NULL, round_notes = '{}',
         cancel_reason = format('Merged into order #%s (%s)', target.order_number, private.table_label(keep))
   WHERE id = ANY (merged) AND id <> target.id;
  PERFORM private.recompute_order(id) FROM unnest(merged) AS id;
  UPDATE public.service_requests SET table_id = keep.id, table_number = keep.table_number, session_id = v_session
   WHERE session_id = v_other_session AND status <> 'COMPLETED';
  UPDATE public.table_sessions SET ended_at = now() WHERE id = v_other_session AND ended_at IS NULL;
  UPDATE public.tables
     SET status = 'AVAILABLE', current_session_id = NULL, locked_at = NULL, locked_by = NULL
   WHERE id = other.id AND (status, current_session_id) IS DISTINCT FROM ('AVAILABLE', NULL);
  RETURN jsonb_build_object('success', true, 'order', private.order_json(target.id), 'table_id', keep.id,
                            'freed_table_id', other.id);
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  GET STACKED DIAGNOSTICS detail = PG_EXCEPTION_DETAIL;
  RETURN private.refusal(SQLERRM, detail);
END $$;
REVOKE ALL ON FUNCTION public.merge_table_orders(uuid, uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.merge_table_orders(uuid, uuid) TO vorel_authenticated;

-- Whatever moves a visit to another table leaves the table it left on record.
CREATE OR REPLACE FUNCTION private.note_session_move() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF NEW.table_id IS DISTINCT FROM OLD.table_id AND NOT OLD.table_id = ANY (NEW.moved_from) THEN
    NEW.moved_from := NEW.moved_from || OLD.table_id;
  END IF;
  RETURN NEW;
END $$;
REVOKE ALL ON FUNCTION private.note_session_move() FROM PUBLIC;
CREATE OR REPLACE TRIGGER table_sessions_note_move BEFORE UPDATE OF table_id ON public.table_sessions
  FOR EACH ROW EXECUTE FUNCTION private.note_session_move();
