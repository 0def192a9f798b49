-- A payment records the lines (and quantities) it covered, so a guest's part of a split by person is
-- paid once: a line's paid quantity grows with each payment that covers it and never beyond its own.

ALTER TABLE public.order_items
  ADD COLUMN paid_quantity integer NOT NULL DEFAULT 0 CHECK (paid_quantity >= 0 AND paid_quantity <= quantity);
ALTER TABLE public.payments
  ADD COLUMN lines jsonb NOT NULL DEFAULT '[]' CHECK (jsonb_typeof(lines) = 'array');

DROP FUNCTION IF EXISTS public.process_order_payment(uuid, text, numeric, numeric, numeric, numeric);
