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

DROP FUNCTION IF EXISTS public.process_order_payment(uuid, text);
