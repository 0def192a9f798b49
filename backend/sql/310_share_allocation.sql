-- A share of an order carries its part of the order's tax lines, dealt out over the order's base
-- cumulatively (the console applies the same rule): the payments that together cover x of the base
-- carry floor(tax × x / base) of each line, in cents. The shares of an order therefore add up to
-- exactly what one payment of the whole would be, and the share that ends the order takes what the
-- others left.

CREATE FUNCTION private.carried(p_whole numeric, p_base numeric, p_covered numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN p_covered >= p_base THEN p_whole
              WHEN p_covered <= 0 THEN 0
              ELSE div(round(p_whole * 100) * round(p_covered * 100), round(p_base * 100)) / 100 END
$$;

-- The part of p_whole a share of p_share carries after earlier shares covered p_paid of p_base.
CREATE FUNCTION private.allocate(p_whole numeric, p_base numeric, p_paid numeric, p_share numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN p_base <= 0 THEN 0
              ELSE (private.carried(p_whole, p_base, p_paid + p_share) - private.carried(p_whole, p_base, p_paid))::numeric(12,2) END
$$;

-- The store's tax lines of an order whose base is p_base, each dealt out to one share.
CREATE FUNCTION private.share_tax_lines(p_taxes jsonb, p_base numeric, p_paid numeric, p_share numeric) RETURNS jsonb
LANGUAGE sql IMMUTABLE AS $$
  SELECT coalesce(jsonb_agg(l.value || jsonb_build_object('amount', private.allocate((l.value->>'amount')::numeric, p_base, p_paid, p_share))
                            ORDER BY l.ordinality), '[]'::jsonb)
  FROM jsonb_array_elements(private.tax_lines(p_taxes, p_base)) WITH ORDINALITY l
  WHERE p_share > 0
$$;

-- The tax a share carries, in total.
CREATE FUNCTION private.share_tax(p_merchant uuid, p_base numeric, p_paid numeric, p_share numeric) RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT coalesce(sum((l->>'amount')::numeric), 0)::numeric(12,2)
  FROM public.merchants m, jsonb_array_elements(private.share_tax_lines(m.taxes, p_base, p_paid, p_share)) l
  WHERE m.id = p_merchant
$$;
REVOKE ALL ON FUNCTION private.share_tax(uuid, numeric, numeric, numeric) FROM PUBLIC;

-- p_share: the part of the subtotal this payment settles (all that remains when absent).
-- p_amount: what the console computed for it (share + tax - discount); a different figure is refused,
-- so the screen, the receipt and this row never disagree.
CREATE OR REPLACE FUNCTION public.process_order_payment(p_order_id uuid, p_method text, p_amount numeric DEFAULT NULL,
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
  tax := private.share_tax(ord.merchant_id, ord.subtotal, ord.paid_base, share);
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

-- Terminal checkouts: the amount due of an order (what remains of its subtotal, with its taxes).
CREATE OR REPLACE FUNCTION private.square_amount_due(p_merchant uuid, p_order uuid)
RETURNS jsonb LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
DECLARE
  ord public.orders%ROWTYPE;
  remaining numeric(12,2);
  tax numeric(12,2);
  v_currency text;
BEGIN
  SELECT * INTO ord FROM public.orders WHERE id = p_order AND merchant_id = p_merchant;
  IF NOT FOUND THEN
    RETURN private.failure('Order not found');
  END IF;
  IF ord.status = 'CANCELLED' THEN
    RETURN private.failure('A cancelled order cannot be paid');
  END IF;
  IF ord.paid THEN
    RETURN private.failure('This order is already paid');
  END IF;
  remaining := greatest(ord.subtotal - ord.paid_base, 0);
  SELECT m.currency_code INTO v_currency FROM public.merchants m WHERE m.id = p_merchant;
  tax := private.share_tax(p_merchant, ord.subtotal, ord.paid_base, remaining);
  RETURN jsonb_build_object('success', true, 'share', remaining, 'amount', remaining + tax, 'currency', v_currency);
END $$;

