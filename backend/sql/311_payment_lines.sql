-- A payment records the lines (and quantities) it covered, so a guest's part of a split by person is
-- paid once: a line's paid quantity grows with each payment that covers it and never beyond its own.

ALTER TABLE public.order_items
  ADD COLUMN paid_quantity integer NOT NULL DEFAULT 0 CHECK (paid_quantity >= 0 AND paid_quantity <= quantity);
ALTER TABLE public.payments
  ADD COLUMN lines jsonb NOT NULL DEFAULT '[]' CHECK (jsonb_typeof(lines) = 'array');

DROP TRIGGER order_items_guard ON public.order_items;
CREATE TRIGGER order_items_guard BEFORE UPDATE ON public.order_items FOR EACH ROW
  EXECUTE FUNCTION private.guard_server_fields('id', 'order_id', 'item_id', 'item_name', 'quantity',
    'unit_price', 'line_total', 'selected_modifiers', 'submission_round', 'submitted_at', 'created_at',
    'cancelled_at', 'cancelled_by', 'cancelled_by_name', 'paid_quantity');

-- The lines a payment covers ([{id, quantity}]) checked against the order and marked paid; answers
-- what they cost. Refuses a line of another order, a cancelled one, or more than is left unpaid.
CREATE FUNCTION private.cover_lines(p_order uuid, p_lines jsonb) RETURNS numeric
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  entry jsonb;
  n integer;
  qty numeric;
  line public.order_items%ROWTYPE;
  seen uuid[] := '{}';
  cost numeric(12,2) := 0;
BEGIN
  IF jsonb_typeof(p_lines) <> 'array' OR jsonb_array_length(p_lines) = 0 THEN
    PERFORM private.reject('A share by lines names at least one line');
  END IF;
  FOR entry, n IN SELECT value, ordinality::integer FROM jsonb_array_elements(p_lines) WITH ORDINALITY LOOP
    IF jsonb_typeof(entry) <> 'object' OR NOT private.is_uuid(entry->>'id') OR (entry->>'id')::uuid = ANY (seen) THEN
      PERFORM private.reject(format('Line %s: missing, invalid or repeated line id', n));
    END IF;
    SELECT * INTO line FROM public.order_items WHERE id = (entry->>'id')::uuid AND order_id = p_order FOR UPDATE;
    IF NOT FOUND THEN
      PERFORM private.reject(format('Line %s: not a line of this order', n));
    END IF;
    IF line.preparation_status = 'CANCELLED' THEN
      PERFORM private.reject(format('"%s" is cancelled and cannot be paid', line.item_name));
    END IF;
    qty := CASE WHEN jsonb_typeof(entry->'quantity') = 'number' THEN (entry->>'quantity')::numeric END;
    IF qty IS NULL OR qty <> trunc(qty) OR qty < 1 THEN
      PERFORM private.reject(format('Line %s: quantity must be a whole number of at least 1', n));
    END IF;
    IF line.paid_quantity >= line.quantity THEN
      PERFORM private.reject(format('"%s" is already paid', line.item_name));
    END IF;
    IF qty > line.quantity - line.paid_quantity THEN
      PERFORM private.reject(format('Only %s of "%s" are left to pay', line.quantity - line.paid_quantity, line.item_name));
    END IF;
    seen := seen || line.id;
    cost := cost + CASE WHEN qty = line.quantity THEN line.line_total ELSE line.unit_price * qty END;
    UPDATE public.order_items SET paid_quantity = paid_quantity + qty::integer WHERE id = line.id;
  END LOOP;
  RETURN cost;
END $$;
REVOKE ALL ON FUNCTION private.cover_lines(uuid, jsonb) FROM PUBLIC;

DROP FUNCTION public.process_order_payment(uuid, text, numeric, numeric, numeric, numeric);

-- p_share: the part of the subtotal this payment settles (all that remains when absent).
-- p_lines: the lines ([{id, quantity}]) it covers, for a share by person or by items; their cost is the
-- share, and they cannot be covered again.
-- p_amount: what the console computed for it (share + tax - discount); a different figure is refused,
-- so the screen, the receipt and this row never disagree.
CREATE FUNCTION public.process_order_payment(p_order_id uuid, p_method text, p_amount numeric DEFAULT NULL,
                                             p_discount numeric DEFAULT 0, p_tip numeric DEFAULT 0,
                                             p_share numeric DEFAULT NULL, p_lines jsonb DEFAULT NULL)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  ord public.orders%ROWTYPE;
  v_method text := upper(btrim(coalesce(p_method, '')));
  remaining numeric(12,2);
  share numeric(12,2);
  tax numeric(12,2);
  discount numeric(12,2);
  tip numeric(12,2);
  settled numeric(12,2);
  covered boolean;
  lines_cost numeric(12,2);
BEGIN
  IF v_method NOT IN ('CREDIT_CARD', 'CASH', 'QR_PAY', 'OTHER', 'SPLIT_BILL', 'TERMINAL_PAY') THEN
    RETURN private.failure(format('Unknown payment method "%s"', p_method));
  END IF;
  SELECT * INTO ord FROM public.orders
   WHERE id = p_order_id AND merchant_id = auth.merchant_id() FOR UPDATE;
  IF NOT FOUND THEN
    RETURN private.failure('Order not found');
  END IF;
  IF ord.status = 'CANCELLED' THEN
    RETURN private.failure('A cancelled order cannot be paid');
  END IF;
  IF ord.paid THEN
    RETURN private.failure('This order is already paid');
  END IF;

  discount := private.money_arg(p_discount, 'discount');
  tip := private.money_arg(p_tip, 'tip');
  remaining := greatest(ord.subtotal - ord.paid_base, 0);
  share := CASE WHEN p_share IS NULL THEN remaining ELSE private.money_arg(p_share, 'share') END;
  IF p_lines IS NOT NULL AND jsonb_typeof(p_lines) <> 'null' THEN
    lines_cost := private.cover_lines(ord.id, p_lines);
    IF p_share IS NOT NULL AND share <> lines_cost THEN
      PERFORM private.reject(format('The share %s is not the %s its lines cost', share, lines_cost));
    END IF;
    share := lines_cost;
  END IF;
  IF (p_share IS NOT NULL OR lines_cost IS NOT NULL) AND (share <= 0 OR share > remaining) THEN
    PERFORM private.reject(format('A share must be more than 0 and at most the %s that remains', remaining));
  END IF;
  tax := private.share_tax(ord.merchant_id, ord.subtotal, ord.paid_base, share);
  IF discount > share + tax THEN
    PERFORM private.reject(format('The discount is more than the %s due', share + tax));
  END IF;
  settled := share + tax - discount;
  IF p_amount IS NOT NULL AND p_amount <> settled THEN
    PERFORM private.reject(format('The amount %s does not match the %s due', p_amount, settled));
  END IF;

  INSERT INTO public.payments (merchant_id, order_id, method, amount, share_base, tax_amount, discount, tip, lines)
  VALUES (ord.merchant_id, ord.id, v_method, settled, share, tax, discount, tip,
          CASE WHEN lines_cost IS NULL THEN '[]'::jsonb ELSE p_lines END);
  covered := ord.paid_base + share >= ord.subtotal;
  UPDATE public.orders
     SET paid_base = paid_base + share,
         amount_paid = amount_paid + settled,
         paid = covered,
         status = CASE WHEN covered THEN 'COMPLETED' ELSE status END,
         completed_at = CASE WHEN covered THEN coalesce(completed_at, now()) ELSE completed_at END
   WHERE id = ord.id;
  IF covered THEN
    UPDATE public.items i SET total_sold = i.total_sold + s.quantity
      FROM (SELECT item_id, sum(quantity)::integer AS quantity FROM public.order_items
            WHERE order_id = ord.id AND preparation_status <> 'CANCELLED' AND item_id IS NOT NULL
            GROUP BY item_id) s
     WHERE i.id = s.item_id;
  END IF;
  RETURN jsonb_build_object('success', true, 'message', CASE WHEN covered THEN 'Payment recorded' ELSE 'Share recorded' END,
                            'paid', covered, 'remaining', remaining - share,
                            'payment', jsonb_build_object('share', share, 'tax', tax, 'discount', discount,
                                                          'amount', settled, 'tip', tip),
                            'order', private.order_json(ord.id));
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  RETURN private.failure(SQLERRM);
END $$;

REVOKE ALL ON FUNCTION public.process_order_payment(uuid, text, numeric, numeric, numeric, numeric, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.process_order_payment(uuid, text, numeric, numeric, numeric, numeric, jsonb) TO vorel_authenticated;
