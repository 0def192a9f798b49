-- The terminal and the counter never both take the money. While a terminal checkout waits for the
-- card, the order says how much it asks (orders.terminal_due) and every other payment is refused
-- until staff cancel it through the backend. A card payment that completes after the order was
-- settled some other way is recorded as an over-payment, with the amount to refund, never dropped.
-- The terminal is asked for the amount due the console shows: discount and tip included.

ALTER TABLE public.orders
  ADD COLUMN terminal_due numeric(12,2) CHECK (terminal_due IS NULL OR terminal_due >= 0);

DROP TRIGGER orders_guard ON public.orders;
CREATE TRIGGER orders_guard BEFORE UPDATE ON public.orders FOR EACH ROW
  EXECUTE FUNCTION private.guard_server_fields('id', 'merchant_id', 'table_id', 'session_id', 'order_number',
    'status', 'paid', 'subtotal', 'tax_amount', 'total_amount', 'tax_details', 'business_date',
    'last_printed_round', 'confirmed_at', 'completed_at', 'cancelled_at', 'created_at', 'paid_base', 'amount_paid',
    'cancelled_by', 'cancelled_by_name', 'terminal_due');

ALTER TABLE private.pos_terminal_checkouts
  ADD COLUMN discount numeric(12,2) NOT NULL DEFAULT 0,
  ADD COLUMN tip numeric(12,2) NOT NULL DEFAULT 0;

CREATE TABLE public.overpayments (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  merchant_id uuid NOT NULL REFERENCES public.merchants(id) ON DELETE CASCADE,
  order_id uuid NOT NULL REFERENCES public.orders(id) ON DELETE CASCADE,
  checkout_id text NOT NULL UNIQUE,
  amount numeric(12,2) NOT NULL CHECK (amount >= 0),
  reason text NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX overpayments_order_idx ON public.overpayments (order_id);
ALTER TABLE public.overpayments ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.overpayments FORCE ROW LEVEL SECURITY;
CREATE TRIGGER overpayments_touch BEFORE INSERT OR UPDATE ON public.overpayments
  FOR EACH ROW EXECUTE FUNCTION private.touch_updated_at();
CREATE POLICY overpayments_own ON public.overpayments TO vorel_authenticated
  USING (merchant_id = (SELECT auth.merchant_id()));
GRANT SELECT ON public.overpayments TO vorel_authenticated;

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
  IF EXISTS (SELECT 1 FROM private.pos_terminal_checkouts c
              WHERE c.order_id = ord.id AND c.status = 'PENDING'
                AND c.checkout_id IS DISTINCT FROM nullif(current_setting('vorel.completing_checkout', true), '')) THEN
    RETURN private.failure('A terminal checkout is waiting for the card: cancel it before taking payment another way');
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

-- The amount due of an order for the terminal: what remains of its subtotal with the taxes that share
-- carries, less the discount, plus the tip, as the console computed them. Refused while another
-- terminal checkout of the order is waiting.
CREATE FUNCTION private.square_amount_due(p_merchant uuid, p_order uuid, p_discount numeric, p_tip numeric)
RETURNS jsonb LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
DECLARE
  due jsonb := private.square_amount_due(p_merchant, p_order);
  discount numeric(12,2);
  tip numeric(12,2);
  owed numeric(12,2);
BEGIN
  IF NOT (due->>'success')::boolean THEN
    RETURN due;
  END IF;
  IF EXISTS (SELECT 1 FROM private.pos_terminal_checkouts WHERE order_id = p_order AND status = 'PENDING') THEN
    RETURN private.failure('A terminal checkout is already waiting for the card on this order');
  END IF;
  discount := private.money_arg(p_discount, 'discount');
  tip := private.money_arg(p_tip, 'tip');
  owed := (due->>'amount')::numeric;
  IF discount > owed THEN
    RETURN private.failure(format('The discount is more than the %s due', owed));
  END IF;
  RETURN due || jsonb_build_object('amount', owed - discount + tip, 'discount', discount, 'tip', tip);
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  RETURN private.failure(SQLERRM);
END $$;

CREATE FUNCTION private.square_checkout_started(p_merchant uuid, p_order uuid, p_checkout text, p_amount numeric,
                                                p_share numeric, p_discount numeric, p_tip numeric)
RETURNS void LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
  INSERT INTO private.pos_terminal_checkouts (checkout_id, merchant_id, order_id, amount, share, discount, tip)
  VALUES (p_checkout, p_merchant, p_order, p_amount, p_share, p_discount, p_tip)
  ON CONFLICT (checkout_id) DO NOTHING;
  UPDATE public.orders SET terminal_due = p_amount WHERE id = p_order AND merchant_id = p_merchant;
$$;

-- The order's checkout still waiting for the card, for staff to cancel it at Square; null when none.
CREATE FUNCTION private.square_pending_checkout(p_merchant uuid, p_order uuid) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
  SELECT checkout_id FROM private.pos_terminal_checkouts
   WHERE merchant_id = p_merchant AND order_id = p_order AND status = 'PENDING'
   ORDER BY created_at DESC LIMIT 1
$$;

-- Square cancelled the checkout (asked by staff, or timed out on the device): the counter may take the money.
CREATE FUNCTION private.square_checkout_canceled(p_checkout text) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
DECLARE v_order uuid;
BEGIN
  UPDATE private.pos_terminal_checkouts SET status = 'CANCELED'
   WHERE checkout_id = p_checkout AND status = 'PENDING' RETURNING order_id INTO v_order;
  IF v_order IS NOT NULL AND NOT EXISTS (SELECT 1 FROM private.pos_terminal_checkouts WHERE order_id = v_order AND status = 'PENDING') THEN
    UPDATE public.orders SET terminal_due = NULL WHERE id = v_order;
  END IF;
END $$;

-- A verified checkout notification. Each event counts once; a completed checkout records its payment
-- through the payment procedure, as the store, exactly once and only for the amount that was asked.
-- A card charged for an order that was settled meanwhile is an over-payment staff must refund.
CREATE OR REPLACE FUNCTION private.square_checkout_event(p_event_id text, p_checkout text, p_status text, p_amount numeric)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
DECLARE
  c private.pos_terminal_checkouts%ROWTYPE;
  answer jsonb;
  paid boolean;
BEGIN
  INSERT INTO private.pos_webhook_events (event_id) VALUES (p_event_id) ON CONFLICT DO NOTHING;
  IF NOT FOUND THEN
    RETURN jsonb_build_object('success', true, 'outcome', 'replayed');
  END IF;
  SELECT * INTO c FROM private.pos_terminal_checkouts WHERE checkout_id = p_checkout FOR UPDATE;
  IF NOT FOUND THEN
    RETURN jsonb_build_object('success', true, 'outcome', 'unknown_checkout');
  END IF;
  -- A card can still complete a checkout staff cancelled here before Square heard of it.
  IF c.status NOT IN ('PENDING', 'CANCELED') OR (c.status = 'CANCELED' AND p_status <> 'COMPLETED') THEN
    RETURN jsonb_build_object('success', true, 'outcome', 'already_' || lower(c.status));
  END IF;
  IF p_status = 'CANCELED' OR p_status = 'CANCELLED' THEN
    PERFORM private.square_checkout_canceled(p_checkout);
    RETURN jsonb_build_object('success', true, 'outcome', 'canceled');
  END IF;
  IF p_status <> 'COMPLETED' THEN
    RETURN jsonb_build_object('success', true, 'outcome', 'pending');
  END IF;
  IF p_amount IS DISTINCT FROM c.amount THEN
    RETURN private.failure(format('The terminal took %s, not the %s asked', p_amount, c.amount));
  END IF;
  PERFORM set_config('request.jwt.claims',
                     jsonb_build_object('role', 'authenticated', 'app_metadata', jsonb_build_object('merchant_id', c.merchant_id))::text,
                     true);
  PERFORM set_config('vorel.completing_checkout', p_checkout, true);
  answer := public.process_order_payment(c.order_id, 'TERMINAL_PAY', c.amount - c.tip, c.discount, c.tip, c.share);
  PERFORM set_config('vorel.completing_checkout', '', true);
  paid := coalesce((answer->>'success')::boolean, false);
  UPDATE private.pos_terminal_checkouts
     SET status = CASE WHEN paid THEN 'COMPLETED' ELSE 'OVERPAID' END, completed_at = now()
   WHERE checkout_id = p_checkout;
  UPDATE public.orders SET terminal_due = NULL
   WHERE id = c.order_id AND NOT EXISTS (SELECT 1 FROM private.pos_terminal_checkouts WHERE order_id = c.order_id AND status = 'PENDING');
  IF NOT paid THEN
    INSERT INTO public.overpayments (merchant_id, order_id, checkout_id, amount, reason)
    VALUES (c.merchant_id, c.order_id, p_checkout, p_amount, coalesce(answer->>'message', 'The payment could not be recorded'))
    ON CONFLICT (checkout_id) DO NOTHING;
    RETURN jsonb_build_object('success', true, 'outcome', 'overpaid', 'refund', p_amount, 'payment', answer);
  END IF;
  RETURN jsonb_build_object('success', true, 'outcome', 'paid', 'payment', answer);
END $$;

REVOKE ALL ON FUNCTION private.square_amount_due(uuid, uuid, numeric, numeric),
  private.square_checkout_started(uuid, uuid, text, numeric, numeric, numeric, numeric),
  private.square_pending_checkout(uuid, uuid), private.square_checkout_canceled(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION private.square_amount_due(uuid, uuid, numeric, numeric),
  private.square_checkout_started(uuid, uuid, text, numeric, numeric, numeric, numeric),
  private.square_pending_checkout(uuid, uuid), private.square_checkout_canceled(text) TO vorel_app;
