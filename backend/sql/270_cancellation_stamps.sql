-- Who voided an order or cancelled a line, and when: the closing report lists them. The stamps are
-- taken by the server from the caller's token, so a console cannot name someone else.

ALTER TABLE public.orders
  ADD COLUMN cancelled_by uuid,
  ADD COLUMN cancelled_by_name text;

ALTER TABLE public.order_items
  ADD COLUMN cancelled_at timestamptz,
  ADD COLUMN cancelled_by uuid,
  ADD COLUMN cancelled_by_name text;
