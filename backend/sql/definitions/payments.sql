-- Payments: an order settled share by share, with tax, discount and tip; the cash drawer's openings
-- without a sale.
-- Applied again, as a whole, whenever its text changes (after the numbered migrations, in file name
-- order): every statement must be repeatable, and a trigger or policy may name only what exists by then.

-- A money argument: absent counts as zero; at most two decimals and never negative.
CREATE OR REPLACE FUNCTION private.money_arg(p_value numeric, p_name text) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
  IF p_value IS NULL THEN
    RETURN 0;
  END IF;
  IF p_value < 0 OR p_value <> round(p_value, 2) THEN
    PERFORM private.reject(format('The %s must be an amount of at least 0 with at most two decimals', p_name),
                           p_name || '_invalid');
  END IF;
  RETURN p_value;
END $$;

-- Logs a "No sale" opening of the drawer on one of the store's drawer printers; the console pulses the
-- drawer only once this answered success.
CREATE OR REPLACE FUNCTION public.record_no_sale(p_printer_id uuid)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  opening uuid;
BEGIN
  IF auth.merchant_id() IS NULL OR auth.uid() IS NULL THEN
    RETURN private.failure('Not signed in to a store');
  END IF;
  IF NOT EXISTS (SELECT 1 FROM public.printers
                  WHERE id = p_printer_id AND merchant_id = auth.merchant_id()
                    AND opens_cash_drawer AND is_active AND deleted_at IS NULL) THEN
    RETURN private.failure('Printer does not open a cash drawer', 'printer_no_drawer');
  END IF;
  INSERT INTO public.no_sale_openings (merchant_id, printer_id, opened_by)
    VALUES (auth.merchant_id(), p_printer_id, auth.uid()) RETURNING id INTO opening;
  RETURN jsonb_build_object('success', true, 'id', opening);
END $$;
REVOKE ALL ON FUNCTION public.record_no_sale(uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.record_no_sale(uuid) TO vorel_authenticated;

-- A share of an order carries its part of the order's tax lines, dealt out over the order's base
-- cumulatively (the console applies the same rule): the payments that together cover x of the base
-- carry floor(tax × x / base) of each line, in cents. The shares of an order therefore add up to
-- exactly what one payment of the whole would be, and the share that ends the order takes what the
-- others left.
CREATE OR REPLACE FUNCTION private.carried(p_whole numeric, p_base numeric, p_covered numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN p_covered >= p_base THEN p_whole
              WHEN p_covered <= 0 THEN 0
              ELSE div(round(p_whole * 100) * round(p_covered * 100), round(p_base * 100)) / 100 END
$$;

-- The part of p_whole a share of p_share carries after earlier shares covered p_paid of p_base.
CREATE OR REPLACE FUNCTION private.allocate(p_whole numeric, p_base numeric, p_paid numeric, p_share numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN p_base <= 0 THEN 0
              ELSE (private.carried(p_whole, p_base, p_paid + p_share) - private.carried(p_whole, p_base, p_paid))::numeric(12,2) END
$$;

-- The store's tax lines of an order whose base is p_base, each dealt out to one share.
CREATE OR REPLACE FUNCTION private.share_tax_lines(p_taxes jsonb, p_base numeric, p_paid numeric, p_share numeric) RETURNS jsonb
LANGUAGE sql IMMUTABLE AS $$
  SELECT coalesce(jsonb_agg(l.value || jsonb_build_object('amount', private.allocate((l.value->>'amount')::numeric, p_base, p_paid, p_share))
                            ORDER BY l.ordinality), '[]'::jsonb)
  FROM jsonb_array_elements(private.tax_lines(p_taxes, p_base)) WITH ORDINALITY l
  WHERE p_share > 0
$$;

-- The tax a share carries, in total.
CREATE OR REPLACE FUNCTION private.share_tax(p_merchant uuid, p_base numeric, p_paid numeric, p_share numeric) RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT coalesce(sum((l->>'amount')::numeric), 0)::numeric(12,2)
  FROM public.merchants m, jsonb_array_elements(private.share_tax_lines(m.taxes, p_base, p_paid, p_share)) l
  WHERE m.id = p_merchant
$$;
REVOKE ALL ON FUNCTION private.share_tax(uuid, numeric, numeric, numeric) FROM PUBLIC;

-- The lines a payment covers ([{id, quantity}]) checked against the order and marked paid; answers
-- what they cost. Refuses a line of another order, a cancelled one, or more than is left unpaid.
CREATE OR REPLACE FUNCTION private.cover_lines(p_order uuid, p_lines jsonb) RETURNS numeric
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
    PERFORM private.reject('A share by lines names at least one line', 'share_lines_empty');
  END IF;
  FOR entry, n IN SELECT value, ordinality::integer FROM jsonb_array_elements(p_lines) WITH ORDINALITY LOOP
    IF jsonb_typeof(entry) <> 'object' OR NOT private.is_uuid(entry->>'id') OR (entry->>'id')::uuid = ANY (seen) THEN
      PERFORM private.reject(format('Line %s: missing, invalid or repeated line id', n), 'line_id_invalid',
                             jsonb_build_object('line', n));
    END IF;
    SELECT * INTO line FROM public.order_items WHERE id = (entry->>'id')::uuid AND order_id = p_order FOR UPDATE;
    IF NOT FOUND THEN
      PERFORM private.reject(format('Line %s: not a line of this order', n), 'line_not_in_order',
                             jsonb_build_object('line', n));
    END IF;
    IF line.preparation_status = 'CANCELLED' THEN
      PERFORM private.reject(format('"%s" is cancelled and cannot be paid', line.item_name), 'line_cancelled_unpaid',
                             jsonb_build_object('item', line.item_name));
    END IF;
    qty := CASE WHEN jsonb_typeof(entry->'quantity') = 'number' THEN (entry->>'quantity')::numeric END;
    IF qty IS NULL OR qty <> trunc(qty) OR qty < 1 THEN
      PERFORM private.reject(format('Line %s: quantity must be a whole number of at least 1', n), 'line_quantity_invalid',
                             jsonb_build_object('line', n));
    END IF;
    IF line.paid_quantity >= line.quantity THEN
      PERFORM private.reject(format('"%s" is already paid', line.item_name), 'line_already_paid',
                             jsonb_build_object('item', line.item_name));
    END IF;
    IF qty > line.quantity - line.paid_quantity THEN
      PERFORM private.reject(format('Only %s of "%s" are left to pay', line.quantity - line.paid_quantity, line.item_name),
                             'line_quantity_left', jsonb_build_object('n', line.quantity - line.paid_quantity, 'item', line.item_name));
    END IF;
    seen := seen || line.id;
    cost := cost + CASE WHEN qty = line.quantity THEN line.line_total ELSE line.unit_price * qty END;
    UPDATE public.order_items SET paid_quantity = paid_quantity + qty::integer WHERE id = line.id;
  END LOOP;
  RETURN cost;
END $$;
REVOKE ALL ON FUNCTION private.cover_lines(uuid, jsonb) FROM PUBLIC;

-- p_share: the part of the subtotal this payment settles (all that remains when absent).
-- p_lines: the lines ([{id, quantity}]) it covers, for a share by person or by items; their cost is the
-- share, and they cannot be covered again.
-- p_amount: what the console computed for it (share + tax - discount); a different figure is refused,
-- so the screen, the receipt and this row never disagree.
CREATE OR REPLACE FUNCTION public.process_order_payment(p_order_id uuid, p_method text, p_amount numeric DEFAULT NULL,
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
  detail text;
BEGIN
  IF v_method NOT IN ('CREDIT_CARD', 'CASH', 'QR_PAY', 'OTHER', 'SPLIT_BILL', 'TERMINAL_PAY') THEN
    RETURN private.failure(format('Unknown payment method "%s"', p_method), 'unknown_payment_method',
                           jsonb_build_object('method', p_method));
  END IF;
  SELECT * INTO ord FROM public.orders
   WHERE id = p_order_id AND merchant_id = auth.merchant_id() FOR UPDATE;
  IF NOT FOUND THEN
    RETURN private.failure('Order not found', 'order_not_found');
  END IF;
  IF ord.status = 'CANCELLED' THEN
    RETURN private.failure('A cancelled order cannot be paid', 'order_cancelled_unpaid');
  END IF;
  IF ord.paid THEN
    RETURN private.failure('This order is already paid', 'order_already_paid');
  END IF;
  IF EXISTS (SELECT 1 FROM private.pos_terminal_checkouts c
              WHERE c.order_id = ord.id AND c.status = 'PENDING'
                AND c.checkout_id IS DISTINCT FROM nullif(current_setting('vorel.completing_checkout', true), '')) THEN
    RETURN private.failure('A terminal checkout is waiting for the card: cancel it before taking payment another way',
                           'terminal_checkout_waiting');
  END IF;

  discount := private.money_arg(p_discount, 'discount');
  tip := private.money_arg(p_tip, 'tip');
  remaining := greatest(ord.subtotal - ord.paid_base, 0);
  share := CASE WHEN p_share IS NULL THEN remaining ELSE private.money_arg(p_share, 'share') END;
  IF p_lines IS NOT NULL AND jsonb_typeof(p_lines) <> 'null' THEN
    lines_cost := private.cover_lines(ord.id, p_lines);
    IF p_share IS NOT NULL AND share <> lines_cost THEN
      PERFORM private.reject(format('The share %s is not the %s its lines cost', share, lines_cost), 'share_lines_mismatch',
                             jsonb_build_object('amount', share::text, 'due', lines_cost::text));
    END IF;
    share := lines_cost;
  END IF;
  IF (p_share IS NOT NULL OR lines_cost IS NOT NULL) AND (share <= 0 OR share > remaining) THEN
    PERFORM private.reject(format('A share must be more than 0 and at most the %s that remains', remaining),
                           'share_out_of_range', jsonb_build_object('due', remaining::text));
  END IF;
  tax := private.share_tax(ord.merchant_id, ord.subtotal, ord.paid_base, share);
  IF discount > share + tax THEN
    PERFORM private.reject(format('The discount is more than the %s due', share + tax), 'discount_over_due',
                           jsonb_build_object('due', (share + tax)::text));
  END IF;
  settled := share + tax - discount;
  IF p_amount IS NOT NULL AND p_amount <> settled THEN
    PERFORM private.reject(format('The amount %s does not match the %s due', p_amount, settled), 'amount_mismatch',
                           jsonb_build_object('amount', p_amount::text, 'due', settled::text));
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
  GET STACKED DIAGNOSTICS detail = PG_EXCEPTION_DETAIL;
  RETURN private.refusal(SQLERRM, detail);
END $$;
REVOKE ALL ON FUNCTION public.process_order_payment(uuid, text, numeric, numeric, numeric, numeric, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.process_order_payment(uuid, text, numeric, numeric, numeric, numeric, jsonb) TO vorel_authenticated;

-- An order that becomes paid or cancelled, by whatever path (counter, terminal notification, cancel),
-- ends its table visit once the visit has no other open order: the session ends and the table is free
-- for the next party, whether or not the console that settled it lives to reset it.
CREATE OR REPLACE FUNCTION private.free_table_after_settling() RETURNS trigger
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

CREATE OR REPLACE TRIGGER orders_free_table_when_settled AFTER UPDATE OF paid, status ON public.orders FOR EACH ROW
  WHEN ((NEW.paid AND NOT OLD.paid) OR (NEW.status = 'CANCELLED' AND OLD.status <> 'CANCELLED'))
  EXECUTE FUNCTION private.free_table_after_settling();
