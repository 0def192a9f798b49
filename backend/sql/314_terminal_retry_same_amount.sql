-- A terminal push repeated for the amount already waiting on the card is the same attempt (the first
-- answer may have been lost); only another amount is refused while a checkout waits.
CREATE OR REPLACE FUNCTION private.square_amount_due(p_merchant uuid, p_order uuid, p_discount numeric, p_tip numeric)
RETURNS jsonb LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = private, public, pg_temp AS $$
DECLARE
  due jsonb := private.square_amount_due(p_merchant, p_order);
  discount numeric(12,2);
  tip numeric(12,2);
  owed numeric(12,2);
  asked numeric(12,2);
BEGIN
  IF NOT (due->>'success')::boolean THEN
    RETURN due;
  END IF;
  discount := private.money_arg(p_discount, 'discount');
  tip := private.money_arg(p_tip, 'tip');
  owed := (due->>'amount')::numeric;
  IF discount > owed THEN
    RETURN private.failure(format('The discount is more than the %s due', owed));
  END IF;
  asked := owed - discount + tip;
  IF EXISTS (SELECT 1 FROM private.pos_terminal_checkouts c
              WHERE c.order_id = p_order AND c.status = 'PENDING' AND c.amount <> asked) THEN
    RETURN private.failure('A terminal checkout is already waiting for the card on this order');
  END IF;
  RETURN due || jsonb_build_object('amount', asked, 'discount', discount, 'tip', tip);
EXCEPTION WHEN SQLSTATE 'VR001' THEN
  RETURN private.failure(SQLERRM);
END $$;
