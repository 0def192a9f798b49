-- Each round's own note, keyed by its round number: the kitchen ticket of a round prints what the diner
-- wrote with that round. `kitchen_notes` keeps every note of the order, one per line, as before.
ALTER TABLE public.orders ADD COLUMN round_notes jsonb NOT NULL DEFAULT '{}'
  CHECK (jsonb_typeof(round_notes) = 'object');

-- Earlier orders kept only the joined text; it stays with their first round, where it was shown.
UPDATE public.orders SET round_notes = jsonb_build_object('1', kitchen_notes)
 WHERE kitchen_notes IS NOT NULL AND btrim(kitchen_notes) <> '';

CREATE OR REPLACE FUNCTION private.add_round(p_table_id uuid, p_merchant_id uuid, p_lines jsonb,
                                             p_kitchen_notes text, p_by_diner boolean)
RETURNS jsonb LANGUAGE plpgsql AS $$
DECLARE
  tbl public.tables%ROWTYPE;
  store public.merchants%ROWTYPE;
  v_session uuid;
  ord public.orders%ROWTYPE;
  v_round integer;
  local_now timestamp;
  notes text := nullif(btrim(coalesce(p_kitchen_notes, '')), '');
BEGIN
  IF length(notes) > 1000 THEN
    PERFORM private.reject('Kitchen notes are limited to 1000 characters');
  END IF;
  SELECT * INTO tbl FROM public.tables
   WHERE id = p_table_id AND merchant_id = p_merchant_id AND is_active AND deleted_at IS NULL FOR UPDATE;
  IF NOT FOUND THEN
    PERFORM private.reject('Table not found');
  END IF;
  v_session := private.open_session(tbl);

  SELECT * INTO ord FROM public.orders o
   WHERE o.session_id = v_session AND o.status IN ('PENDING', 'CONFIRMED') AND NOT o.paid
   ORDER BY o.created_at DESC LIMIT 1 FOR UPDATE;
  IF FOUND THEN
    SELECT coalesce(max(submission_round), 0) + 1 INTO v_round FROM public.order_items WHERE order_id = ord.id;
    UPDATE public.orders
       SET status = CASE WHEN p_by_diner AND status = 'CONFIRMED' THEN 'PENDING' ELSE status END,
           kitchen_notes = CASE WHEN notes IS NULL THEN kitchen_notes
                                ELSE concat_ws(E'\n', kitchen_notes, notes) END,
           round_notes = CASE WHEN notes IS NULL THEN round_notes
                              ELSE round_notes || jsonb_build_object(v_round::text, notes) END
     WHERE id = ord.id RETURNING * INTO ord;
  ELSE
    SELECT * INTO store FROM public.merchants WHERE id = p_merchant_id;
    local_now := now() AT TIME ZONE store.timezone;
    INSERT INTO public.orders (merchant_id, table_id, table_number, session_id, order_number, business_date,
                               kitchen_notes, round_notes)
    VALUES (p_merchant_id, tbl.id, tbl.table_number, v_session,
            private.next_order_number(store, local_now), local_now::date, notes,
            CASE WHEN notes IS NULL THEN '{}'::jsonb ELSE jsonb_build_object('1', notes) END)
    RETURNING * INTO ord;
    v_round := 1;
  END IF;

  INSERT INTO public.order_items (order_id, item_id, item_name, item_image_url, quantity, unit_price, line_total,
                                  selected_modifiers, special_instructions, submission_round)
  SELECT ord.id, (l->>'item_id')::uuid, l->>'item_name', l->>'item_image_url', (l->>'quantity')::integer,
         (l->>'unit_price')::numeric, (l->>'line_total')::numeric, l->'selected_modifiers',
         l->>'special_instructions', v_round
  FROM jsonb_array_elements(p_lines) l;
  PERFORM private.recompute_order(ord.id);

  RETURN jsonb_build_object('success', true, 'id', ord.id, 'order_id', ord.id, 'order_number', ord.order_number,
                            'submission_round', v_round, 'status', ord.status, 'session_id', v_session);
END $$;

DROP TRIGGER orders_guard ON public.orders;
CREATE TRIGGER orders_guard BEFORE UPDATE ON public.orders FOR EACH ROW
  EXECUTE FUNCTION private.guard_server_fields('id', 'merchant_id', 'table_id', 'session_id', 'order_number',
    'status', 'paid', 'subtotal', 'tax_amount', 'total_amount', 'tax_details', 'business_date',
    'last_printed_round', 'confirmed_at', 'completed_at', 'cancelled_at', 'created_at', 'paid_base', 'amount_paid',
    'cancelled_by', 'cancelled_by_name', 'round_notes');
