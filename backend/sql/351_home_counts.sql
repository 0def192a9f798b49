-- The dashboard's counters in one call, on the store's business day as the database keeps it (the
-- orders' `business_date`, today in the store's own time zone), so they agree with the closing report
-- whatever the console's clock or cached time zone says. Runs with the caller's rights.
CREATE FUNCTION public.get_home_counts()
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
