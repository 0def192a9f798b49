// Seeds a large store for the sync benchmark. Rows are written with triggers off so their updated_at
// lies ten minutes and more in the past, as for a store whose data was written before the console starts.
// The orders spread over the same 41 hours whatever their number, inside the console's two-day window.
export function seedSql(merchantId, orders = 5000) {
  const m = `'${merchantId}'::uuid`;
  const spacing = `${Math.floor(150_000_000 / orders)} * interval '1 ms'`;
  return `
BEGIN;
SET LOCAL session_replication_role = replica;
INSERT INTO public.categories (merchant_id, default_name, sort_order, created_at, updated_at)
SELECT ${m}, 'Bench category ' || g, 100 + g, now() - interval '2 days', now() - interval '1 day' + g * interval '1 ms'
FROM generate_series(1, 20) g;

CREATE TEMP TABLE bench_cats ON COMMIT DROP AS
SELECT id, row_number() OVER (ORDER BY id) AS n FROM public.categories WHERE merchant_id = ${m};

INSERT INTO public.items (merchant_id, category_id, default_name, default_description, base_price, sort_order, total_sold, created_at, updated_at)
SELECT ${m}, c.id, 'Bench item ' || g, 'A generous plate of bench item ' || g, 4 + (g % 25), g, g % 97,
       now() - interval '2 days', now() - interval '20 hours' + g * interval '3 ms'
FROM generate_series(1, 2000) g
JOIN bench_cats c ON c.n = 1 + g % (SELECT count(*) FROM bench_cats);

INSERT INTO public.modifier_groups (merchant_id, name, selection_type, min_selections, max_selections, sort_order, created_at, updated_at)
SELECT ${m}, 'Bench group ' || g, CASE WHEN g % 2 = 0 THEN 'single' ELSE 'multiple' END, 0, 3, g,
       now() - interval '2 days', now() - interval '19 hours' + g * interval '3 ms'
FROM generate_series(1, 300) g;

INSERT INTO public.modifier_options (group_id, name, price_adjustment, sort_order, created_at, updated_at)
SELECT grp.id, 'Option ' || o, (o % 4) * 0.5, o, now() - interval '2 days', now() - interval '18 hours' + o * interval '3 ms'
FROM public.modifier_groups grp CROSS JOIN generate_series(1, 10) o
WHERE grp.merchant_id = ${m} AND grp.name LIKE 'Bench group %';

INSERT INTO public.tables (merchant_id, table_number, local, capacity, qr_code_token, created_at, updated_at)
SELECT ${m}, 'B' || g, 'Bench hall', 4, 'bench' || md5(${m}::text || g), now() - interval '2 days',
       now() - interval '17 hours' + g * interval '3 ms'
FROM generate_series(1, 200) g;

INSERT INTO public.orders (id, merchant_id, table_number, order_number, status, paid, subtotal, tax_amount, total_amount,
                           business_date, created_at, updated_at)
SELECT gen_random_uuid(), ${m}, 'B' || (1 + g % 200), 'BENCH-' || g,
       (ARRAY['PENDING', 'CONFIRMED', 'COMPLETED', 'CANCELLED'])[1 + g % 4], g % 4 = 2, 22.5, 2.25, 24.75,
       (now() - interval '10 minutes' - g * ${spacing})::date,
       now() - interval '10 minutes' - g * ${spacing}, now() - interval '10 minutes' - g * ${spacing}
FROM generate_series(1, ${orders}) g;

INSERT INTO public.order_items (order_id, item_name, quantity, unit_price, line_total, submission_round, submitted_at, created_at, updated_at)
SELECT o.id, 'Bench item ' || l, 1 + l % 2, 4.5, 4.5 * (1 + l % 2), 1, o.created_at, o.created_at, o.updated_at
FROM public.orders o CROSS JOIN generate_series(1, 5) l
WHERE o.merchant_id = ${m} AND o.order_number LIKE 'BENCH-%';
COMMIT;
`;
}

/** Fifty ordinary changes (triggers on): 25 items renamed, 25 orders confirmed. */
export function changeSql(merchantId) {
  const m = `'${merchantId}'::uuid`;
  return `
UPDATE public.items SET default_name = default_name || ' *' WHERE id IN (
  SELECT id FROM public.items WHERE merchant_id = ${m} ORDER BY id LIMIT 25);
UPDATE public.orders SET status = 'CONFIRMED' WHERE id IN (
  SELECT id FROM public.orders WHERE merchant_id = ${m} AND status = 'PENDING' ORDER BY id LIMIT 25);
`;
}
