-- Who voided an order or cancelled a line, and when: the closing report lists them. The stamps are
-- taken by the server from the caller's token, so a console cannot name someone else.

ALTER TABLE public.orders
  ADD COLUMN cancelled_by uuid,
  ADD COLUMN cancelled_by_name text;

ALTER TABLE public.order_items
  ADD COLUMN cancelled_at timestamptz,
  ADD COLUMN cancelled_by uuid,
  ADD COLUMN cancelled_by_name text;

-- The caller's e-mail, read with definer rights: signed-in staff cannot read the accounts table.
CREATE FUNCTION private.stamp_cancellation() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  -- Separate statements: a row of one table has no field of the other.
  IF TG_TABLE_NAME = 'orders' THEN
    IF NOT (NEW.status = 'CANCELLED' AND OLD.status <> 'CANCELLED') THEN
      RETURN NEW;
    END IF;
  ELSE
    IF NOT (NEW.preparation_status = 'CANCELLED' AND OLD.preparation_status <> 'CANCELLED') THEN
      RETURN NEW;
    END IF;
    NEW.cancelled_at := now();
  END IF;
  NEW.cancelled_by := auth.uid();
  NEW.cancelled_by_name := (SELECT u.email FROM auth.users u WHERE u.id = auth.uid());
  RETURN NEW;
END $$;

-- Named to fire after the guards (triggers fire in name order), which check only what the caller sent.
CREATE TRIGGER orders_stamp_cancellation BEFORE UPDATE OF status ON public.orders
  FOR EACH ROW EXECUTE FUNCTION private.stamp_cancellation();
CREATE TRIGGER order_items_stamp_cancellation BEFORE UPDATE OF preparation_status ON public.order_items
  FOR EACH ROW EXECUTE FUNCTION private.stamp_cancellation();

DROP TRIGGER orders_guard ON public.orders;
CREATE TRIGGER orders_guard BEFORE UPDATE ON public.orders FOR EACH ROW
  EXECUTE FUNCTION private.guard_server_fields('id', 'merchant_id', 'table_id', 'session_id', 'order_number',
    'status', 'paid', 'subtotal', 'tax_amount', 'total_amount', 'tax_details', 'business_date',
    'last_printed_round', 'confirmed_at', 'completed_at', 'cancelled_at', 'created_at', 'paid_base', 'amount_paid',
    'cancelled_by', 'cancelled_by_name');

DROP TRIGGER order_items_guard ON public.order_items;
CREATE TRIGGER order_items_guard BEFORE UPDATE ON public.order_items FOR EACH ROW
  EXECUTE FUNCTION private.guard_server_fields('id', 'order_id', 'item_id', 'item_name', 'quantity',
    'unit_price', 'line_total', 'selected_modifiers', 'submission_round', 'submitted_at', 'created_at',
    'cancelled_at', 'cancelled_by', 'cancelled_by_name');
