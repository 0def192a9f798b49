-- Payments record what was collected, share by share, and staff may change the quantities of an open
-- order's lines.
--
-- A payment settles a share of the order's subtotal (all of what remains, or one guest's part of a
-- split bill). Its row keeps that share, the tax on it, the discount given, the amount settled
-- (share + tax - discount) and the tip on top. The order is paid once its shares cover the subtotal.

DROP INDEX public.payments_one_per_order_idx;
CREATE INDEX payments_order_idx ON public.payments (order_id);

ALTER TABLE public.payments
  ADD COLUMN share_base numeric(12,2) NOT NULL DEFAULT 0 CHECK (share_base >= 0),
  ADD COLUMN tax_amount numeric(12,2) NOT NULL DEFAULT 0 CHECK (tax_amount >= 0),
  ADD COLUMN discount numeric(12,2) NOT NULL DEFAULT 0 CHECK (discount >= 0),
  ADD COLUMN tip numeric(12,2) NOT NULL DEFAULT 0 CHECK (tip >= 0);

ALTER TABLE public.orders
  ADD COLUMN paid_base numeric(12,2) NOT NULL DEFAULT 0 CHECK (paid_base >= 0),
  ADD COLUMN amount_paid numeric(12,2) NOT NULL DEFAULT 0 CHECK (amount_paid >= 0);

-- Payments taken before shares existed settled the whole order.
UPDATE public.payments p SET share_base = o.subtotal, tax_amount = o.tax_amount
  FROM public.orders o WHERE o.id = p.order_id;
UPDATE public.orders o SET paid_base = o.subtotal, amount_paid = o.total_amount WHERE o.paid;

DROP TRIGGER orders_guard ON public.orders;
CREATE TRIGGER orders_guard BEFORE UPDATE ON public.orders FOR EACH ROW
  EXECUTE FUNCTION private.guard_server_fields('id', 'merchant_id', 'table_id', 'session_id', 'order_number',
    'status', 'paid', 'subtotal', 'tax_amount', 'total_amount', 'tax_details', 'business_date',
    'last_printed_round', 'confirmed_at', 'completed_at', 'cancelled_at', 'created_at', 'paid_base', 'amount_paid');

-- A money argument: absent counts as zero; at most two decimals and never negative.
CREATE OR REPLACE FUNCTION private.money_arg(p_value numeric, p_name text) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
  IF p_value IS NULL THEN
    RETURN 0;
  END IF;
  IF p_value < 0 OR p_value <> round(p_value, 2) THEN
    PERFORM private.reject(format('The %s must be an amount of at least 0 with at most two decimals', p_name));
  END IF;
  RETURN p_value;
END $$;

DROP FUNCTION public.process_order_payment(uuid, text);

-- p_share: the part of the subtotal this payment settles (all that remains when absent).
-- p_amount: what the console computed for it (share + tax - discount); a different figure is refused,
-- so the screen, the receipt and this row never disagree.
CREATE FUNCTION public.process_order_payment(p_order_id uuid, p_method text, p_amount numeric DEFAULT NULL,
                                             p_discount numeric DEFAULT 0, p_tip numeric DEFAULT 0,
                                             p_share numeric DEFAULT NULL)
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
  IF p_share IS NOT NULL AND (share <= 0 OR share > remaining) THEN
    RETURN private.failure(format('A share must be more than 0 and at most the %s that remains', remaining));
  END IF;
  SELECT coalesce(sum((l->>'amount')::numeric), 0) INTO tax
  FROM public.merchants m, jsonb_array_elements(private.tax_lines(m.taxes, share)) l
  WHERE m.id = ord.merchant_id;
  IF discount > share + tax THEN
    RETURN private.failure(format('The discount is more than the %s due', share + tax));
  END IF;
  settled := share + tax - discount;
  IF p_amount IS NOT NULL AND p_amount <> settled THEN
    RETURN private.failure(format('The amount %s does not match the %s due', p_amount, settled));
  END IF;

  INSERT INTO public.payments (merchant_id, order_id, method, amount, share_base, tax_amount, discount, tip)
  VALUES (ord.merchant_id, ord.id, v_method, settled, share, tax, discount, tip);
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

-- Sets the quantities of lines of an open, unpaid order ([{id, quantity}]); line totals, taxes and the
-- order's totals follow on the server. One statement, so the gateway announces the order once.
CREATE OR REPLACE FUNCTION public.update_order_item_quantities(p_order_id uuid, p_quantities jsonb)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  ord public.orders%ROWTYPE;
  entry jsonb;
  n integer;
  qty numeric;
  seen uuid[] := '{}';
  line public.order_items%ROWTYPE;
BEGIN
  SELECT * INTO ord FROM public.orders
   WHERE id = p_order_id AND merchant_id = auth.merchant_id() FOR UPDATE;
  IF NOT FOUND THEN
    RETURN private.failure('Order not found');
  END IF;
  IF ord.status IN ('COMPLETED', 'CANCELLED') THEN
    RETURN private.failure('Order completed or canceled, cannot edit.');
  END IF;
  IF ord.paid OR ord.paid_base > 0 THEN
    RETURN private.failure('A paid order cannot be changed');
  END IF;
  IF p_quantities IS NULL OR jsonb_typeof(p_quantities) <> 'array' OR jsonb_array_length(p_quantities) = 0 THEN
    RETURN private.failure('No quantities');
  END IF;
  FOR entry, n IN SELECT value, ordinality::integer FROM jsonb_array_elements(p_quantities) WITH ORDINALITY LOOP
    IF jsonb_typeof(entry) <> 'object' OR NOT private.is_uuid(entry->>'id') OR (entry->>'id')::uuid = ANY (seen) THEN
      RETURN private.failure(format('Line %s: missing, invalid or repeated line id', n));
    END IF;
    qty := CASE WHEN jsonb_typeof(entry->'quantity') = 'number' THEN (entry->>'quantity')::numeric END;
    IF qty IS NULL OR qty <> trunc(qty) OR qty < 1 OR qty > 999 THEN
      RETURN private.failure(format('Line %s: quantity must be a whole number from 1 to 999', n));
    END IF;
    SELECT * INTO line FROM public.order_items WHERE id = (entry->>'id')::uuid AND order_id = ord.id;
    IF NOT FOUND THEN
      RETURN private.failure(format('Line %s: not a line of this order', n));
    END IF;
    IF line.preparation_status = 'CANCELLED' THEN
      RETURN private.failure(format('"%s" is cancelled and cannot be changed', line.item_name));
    END IF;
    seen := seen || line.id;
  END LOOP;

  UPDATE public.order_items i
     SET quantity = q.quantity, line_total = i.unit_price * q.quantity, updated_at = now()
    FROM (SELECT (e->>'id')::uuid AS id, (e->>'quantity')::numeric::integer AS quantity
          FROM jsonb_array_elements(p_quantities) e) q
   WHERE i.id = q.id AND i.order_id = ord.id AND i.quantity <> q.quantity;
  RETURN jsonb_build_object('success', true, 'order', private.order_json(ord.id));
END $$;

REVOKE ALL ON FUNCTION public.process_order_payment(uuid, text, numeric, numeric, numeric, numeric),
  public.update_order_item_quantities(uuid, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.process_order_payment(uuid, text, numeric, numeric, numeric, numeric),
  public.update_order_item_quantities(uuid, jsonb) TO vorel_authenticated;
