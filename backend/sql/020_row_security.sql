-- Row-level security on every table, and what the signed-in role may touch; the policies themselves
-- are in definitions/row_security.sql.

DO $$
DECLARE t text;
BEGIN
  FOR t IN SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
           WHERE n.nspname = 'public' AND c.relkind = 'r' LOOP
    EXECUTE format('ALTER TABLE public.%I ENABLE ROW LEVEL SECURITY', t);
    EXECUTE format('ALTER TABLE public.%I FORCE ROW LEVEL SECURITY', t);
  END LOOP;
END $$;

-- Grants: the console's signed-in role; the anonymous role reaches data only through diner_* procedures.
GRANT USAGE ON SCHEMA public TO vorel_authenticated, vorel_anon;

GRANT SELECT, INSERT, UPDATE, DELETE ON public.categories, public.items, public.modifier_groups,
  public.modifier_options, public.item_modifier_groups, public.item_translations,
  public.category_translations, public.tables, public.service_requests, public.printers
  TO vorel_authenticated;
GRANT SELECT, UPDATE ON public.merchants, public.orders, public.order_items, public.merchant_pos_integrations
  TO vorel_authenticated;
GRANT SELECT ON public.table_sessions, public.payments, public.merchant_templates, public.languages
  TO vorel_authenticated;
