-- Where each round stands, for the diner: the order's confirmation time and each line's sending time
-- tell which rounds staff have confirmed (a later round reopens the order, not the rounds before it).
CREATE OR REPLACE FUNCTION private.diner_order(p_session_id uuid) RETURNS jsonb
LANGUAGE sql STABLE AS $$
  SELECT jsonb_build_object('id', o.id, 'order_number', o.order_number, 'status', o.status, 'paid', o.paid,
           'subtotal', o.subtotal, 'tax_amount', o.tax_amount, 'tax_details', o.tax_details,
           'total_amount', o.total_amount, 'created_at', private.api_ts(o.created_at),
           'confirmed_at', private.api_ts(o.confirmed_at),
           'cancel_reason', CASE WHEN o.status = 'CANCELLED' THEN o.cancel_reason END,
           'cancelled_at', private.api_ts(o.cancelled_at),
           'lines', (SELECT coalesce(jsonb_agg(jsonb_build_object('item_name', i.item_name, 'quantity', i.quantity,
                        'unit_price', i.unit_price, 'line_total', i.line_total,
                        'selected_modifiers', i.selected_modifiers, 'special_instructions', i.special_instructions,
                        'preparation_status', i.preparation_status, 'submission_round', i.submission_round,
                        'submitted_at', private.api_ts(i.submitted_at))
                        ORDER BY i.submission_round, i.created_at), '[]')
                     FROM public.order_items i WHERE i.order_id = o.id))
  FROM public.orders o
  WHERE o.session_id = p_session_id
  ORDER BY o.created_at DESC LIMIT 1
$$;
