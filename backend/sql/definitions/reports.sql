-- Counts and reports: the dashboard's counters and the closing report of a business day.
-- Applied again, as a whole, whenever its text changes (after the numbered migrations, in file name
-- order): every statement must be repeatable, and a trigger or policy may name only what exists by then.

-- The closing report of one business day in the store's time zone.
--
-- Money comes from the payment rows taken that day (their local date): what was settled, by method,
-- with the discounts, taxes and tips each row recorded. Orders, covers, voids and cancelled lines are
-- those of the orders whose business day it is. Sales by category split each order's share paid
-- that day over its lines, so an order settled in one day adds exactly its paid shares.
-- Runs with the caller's rights: row-level security keeps every other store's rows out.
CREATE OR REPLACE FUNCTION public.get_day_report(p_business_date date)
RETURNS jsonb LANGUAGE plpgsql STABLE SECURITY INVOKER SET search_path = public, pg_temp AS $$
DECLARE
  zone text;
  report jsonb;
BEGIN
  IF p_business_date IS NULL THEN
    RETURN jsonb_build_object('success', false, 'message', 'No business day given', 'error', 'No business day given');
  END IF;
  SELECT m.timezone INTO zone FROM public.merchants m WHERE m.id = auth.merchant_id();
  IF NOT FOUND THEN
    RETURN jsonb_build_object('success', false, 'message', 'Store not found', 'error', 'Store not found');
  END IF;

  WITH pay AS (
    SELECT p.*, (p.paid_at AT TIME ZONE zone) AS local_at
    FROM public.payments p
    WHERE p.merchant_id = auth.merchant_id() AND (p.paid_at AT TIME ZONE zone)::date = p_business_date
  ),
  day_orders AS (
    SELECT o.* FROM public.orders o
    WHERE o.merchant_id = auth.merchant_id() AND o.business_date = p_business_date
  ),
  paid_share AS (
    SELECT order_id, sum(share_base) AS share FROM pay GROUP BY order_id
  ),
  category_lines AS (
    SELECT c.default_name AS category, i.quantity,
           i.line_total * s.share / nullif(o.subtotal, 0) AS amount
    FROM paid_share s
    JOIN public.orders o ON o.id = s.order_id
    JOIN public.order_items i ON i.order_id = o.id AND i.preparation_status <> 'CANCELLED'
    LEFT JOIN public.items it ON it.id = i.item_id
    LEFT JOIN public.categories c ON c.id = it.category_id
  )
  SELECT jsonb_build_object(
    'success', true,
    'business_date', p_business_date,
    'time_zone', zone,
    'orders', (SELECT jsonb_build_object(
                 'total', count(*),
                 'completed', count(*) FILTER (WHERE status = 'COMPLETED'),
                 'open', count(*) FILTER (WHERE status IN ('PENDING', 'CONFIRMED')),
                 'cancelled', count(*) FILTER (WHERE status = 'CANCELLED'))
               FROM day_orders),
    -- No guest count is recorded: a cover is one seated visit (a table session), or an order without one.
    'covers', (SELECT count(DISTINCT coalesce(session_id, id)) FROM day_orders WHERE status <> 'CANCELLED'),
    'totals', (SELECT jsonb_build_object(
                 'payments', count(*),
                 'net_sales', coalesce(sum(share_base), 0),
                 'discounts', coalesce(sum(discount), 0),
                 'taxes', coalesce(sum(tax_amount), 0),
                 'settled', coalesce(sum(amount), 0),
                 'tips', coalesce(sum(tip), 0),
                 'collected', coalesce(sum(amount + tip), 0))
               FROM pay),
    'payments', (SELECT coalesce(jsonb_agg(jsonb_build_object('method', method, 'count', n, 'amount', amount, 'tips', tips)
                                           ORDER BY method), '[]')
                 FROM (SELECT method, count(*) AS n, sum(amount) AS amount, sum(tip) AS tips FROM pay GROUP BY method) m),
    'categories', (SELECT coalesce(jsonb_agg(jsonb_build_object('name', category, 'quantity', quantity, 'amount', amount)
                                             ORDER BY amount DESC, category NULLS LAST), '[]')
                   FROM (SELECT category, sum(quantity) AS quantity, round(sum(amount), 2) AS amount
                         FROM category_lines GROUP BY category) g),
    'hours', (SELECT jsonb_agg(jsonb_build_object('hour', h, 'amount', coalesce(s.amount, 0), 'payments', coalesce(s.n, 0))
                               ORDER BY h)
              FROM generate_series(0, 23) h
              LEFT JOIN (SELECT extract(hour FROM local_at)::integer AS hour, sum(amount) AS amount, count(*) AS n
                         FROM pay GROUP BY 1) s ON s.hour = h),
    'voids', (SELECT coalesce(jsonb_agg(jsonb_build_object(
                        'order_id', id, 'order_number', order_number, 'table_number', table_number,
                        'amount', total_amount, 'reason', cancel_reason,
                        'at', to_char(cancelled_at AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'),
                        'by', cancelled_by_name) ORDER BY cancelled_at, id), '[]')
              FROM day_orders WHERE status = 'CANCELLED'),
    'cancelled_lines', (SELECT coalesce(jsonb_agg(jsonb_build_object(
                                  'order_id', o.id, 'order_number', o.order_number, 'table_number', o.table_number,
                                  'item_name', i.item_name, 'quantity', i.quantity, 'amount', i.line_total,
                                  'at', to_char(i.cancelled_at AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'),
                                  'by', i.cancelled_by_name) ORDER BY i.cancelled_at, i.id), '[]')
                        FROM day_orders o JOIN public.order_items i ON i.order_id = o.id
                        WHERE i.preparation_status = 'CANCELLED')
  ) INTO report;
  RETURN report;
END $$;
REVOKE ALL ON FUNCTION public.get_day_report(date) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.get_day_report(date) TO vorel_authenticated;

-- The dashboard's counters in one call, on the store's business day as the database keeps it (the
-- orders' `business_date`, today in the store's own time zone), so they agree with the closing report
-- whatever the console's clock or cached time zone says. Runs with the caller's rights.
CREATE OR REPLACE FUNCTION public.get_home_counts()
RETURNS jsonb LANGUAGE plpgsql STABLE SECURITY INVOKER SET search_path = public, pg_temp AS $$
DECLARE
  today date;
  counts jsonb;
BEGIN
  SELECT (now() AT TIME ZONE m.timezone)::date INTO today FROM public.merchants m WHERE m.id = auth.merchant_id();
  IF NOT FOUND THEN
    RETURN jsonb_build_object('success', false, 'message', 'Store not found', 'error', 'Store not found');
  END IF;
  SELECT jsonb_build_object(
           'success', true,
           'business_date', today,
           'active_tables', (SELECT count(*) FROM public.tables t
                              WHERE t.merchant_id = auth.merchant_id() AND t.is_active AND t.deleted_at IS NULL AND t.status = 'ACTIVE'),
           'total_tables', (SELECT count(*) FROM public.tables t
                             WHERE t.merchant_id = auth.merchant_id() AND t.is_active AND t.deleted_at IS NULL),
           'pending_service_requests', (SELECT count(*) FROM public.service_requests r
                                         WHERE r.merchant_id = auth.merchant_id() AND r.status = 'PENDING' AND r.deleted_at IS NULL),
           'active_orders', (SELECT count(*) FROM public.orders o
                              WHERE o.merchant_id = auth.merchant_id() AND o.status IN ('PENDING', 'CONFIRMED')),
           'today', (SELECT jsonb_build_object(
                              'total', count(*),
                              'completed', count(*) FILTER (WHERE o.status = 'COMPLETED'),
                              'pending', count(*) FILTER (WHERE o.status = 'PENDING'),
                              'confirmed', count(*) FILTER (WHERE o.status = 'CONFIRMED'),
                              'cancelled', count(*) FILTER (WHERE o.status = 'CANCELLED'))
                       FROM public.orders o WHERE o.merchant_id = auth.merchant_id() AND o.business_date = today))
    INTO counts;
  RETURN counts;
END $$;
REVOKE ALL ON FUNCTION public.get_home_counts() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.get_home_counts() TO vorel_authenticated;
