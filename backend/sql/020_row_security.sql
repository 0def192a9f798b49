-- Who may see and change what: a signed-in user reaches only the rows of the store named in the
-- token's app_metadata.merchant_id; rows owned through a parent follow the parent. Procedures that
-- must reach further run as the table owner and check ownership themselves.

DO $$
DECLARE t text;
BEGIN
  FOR t IN SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
           WHERE n.nspname = 'public' AND c.relkind = 'r' LOOP
    EXECUTE format('ALTER TABLE public.%I ENABLE ROW LEVEL SECURITY', t);
    EXECUTE format('ALTER TABLE public.%I FORCE ROW LEVEL SECURITY', t);
  END LOOP;
END $$;

-- Owner of the row through merchant_id. References to other rows (a category, a table, a group)
-- are checked under the same policies, so a store cannot point at another store's rows.
CREATE POLICY merchants_own ON public.merchants TO vorel_authenticated
  USING (id = (SELECT auth.merchant_id())) WITH CHECK (id = (SELECT auth.merchant_id()));

CREATE POLICY pos_integrations_own ON public.merchant_pos_integrations TO vorel_authenticated
  USING (merchant_id = (SELECT auth.merchant_id())) WITH CHECK (merchant_id = (SELECT auth.merchant_id()));

CREATE POLICY categories_own ON public.categories TO vorel_authenticated
  USING (merchant_id = (SELECT auth.merchant_id())) WITH CHECK (merchant_id = (SELECT auth.merchant_id()));

CREATE POLICY items_own ON public.items TO vorel_authenticated
  USING (merchant_id = (SELECT auth.merchant_id()))
  WITH CHECK (merchant_id = (SELECT auth.merchant_id())
              AND (category_id IS NULL OR EXISTS (SELECT 1 FROM public.categories c WHERE c.id = category_id)));

CREATE POLICY modifier_groups_own ON public.modifier_groups TO vorel_authenticated
  USING (merchant_id = (SELECT auth.merchant_id())) WITH CHECK (merchant_id = (SELECT auth.merchant_id()));

CREATE POLICY tables_own ON public.tables TO vorel_authenticated
  USING (merchant_id = (SELECT auth.merchant_id()))
  WITH CHECK (merchant_id = (SELECT auth.merchant_id())
              AND (current_session_id IS NULL
                   OR EXISTS (SELECT 1 FROM public.table_sessions s WHERE s.id = current_session_id)));

CREATE POLICY table_sessions_own ON public.table_sessions TO vorel_authenticated
  USING (merchant_id = (SELECT auth.merchant_id()));

CREATE POLICY orders_own ON public.orders TO vorel_authenticated
  USING (merchant_id = (SELECT auth.merchant_id())) WITH CHECK (merchant_id = (SELECT auth.merchant_id()));

CREATE POLICY payments_own ON public.payments TO vorel_authenticated
  USING (merchant_id = (SELECT auth.merchant_id()));

CREATE POLICY service_requests_own ON public.service_requests TO vorel_authenticated
  USING (merchant_id = (SELECT auth.merchant_id()))
  WITH CHECK (merchant_id = (SELECT auth.merchant_id())
              AND (table_id IS NULL OR EXISTS (SELECT 1 FROM public.tables t WHERE t.id = table_id)));

CREATE POLICY printers_own ON public.printers TO vorel_authenticated
  USING (merchant_id = (SELECT auth.merchant_id())) WITH CHECK (merchant_id = (SELECT auth.merchant_id()));

-- Rows owned through their parent.
CREATE POLICY modifier_options_parent ON public.modifier_options TO vorel_authenticated
  USING (EXISTS (SELECT 1 FROM public.modifier_groups g WHERE g.id = group_id))
  WITH CHECK (EXISTS (SELECT 1 FROM public.modifier_groups g WHERE g.id = group_id));

CREATE POLICY item_modifier_groups_parent ON public.item_modifier_groups TO vorel_authenticated
  USING (EXISTS (SELECT 1 FROM public.items i WHERE i.id = item_id))
  WITH CHECK (EXISTS (SELECT 1 FROM public.items i WHERE i.id = item_id)
              AND EXISTS (SELECT 1 FROM public.modifier_groups g WHERE g.id = modifier_group_id));

CREATE POLICY item_translations_parent ON public.item_translations TO vorel_authenticated
  USING (EXISTS (SELECT 1 FROM public.items i WHERE i.id = item_id))
  WITH CHECK (EXISTS (SELECT 1 FROM public.items i WHERE i.id = item_id));

CREATE POLICY category_translations_parent ON public.category_translations TO vorel_authenticated
  USING (EXISTS (SELECT 1 FROM public.categories c WHERE c.id = category_id))
  WITH CHECK (EXISTS (SELECT 1 FROM public.categories c WHERE c.id = category_id));

CREATE POLICY order_items_parent ON public.order_items TO vorel_authenticated
  USING (EXISTS (SELECT 1 FROM public.orders o WHERE o.id = order_id))
  WITH CHECK (EXISTS (SELECT 1 FROM public.orders o WHERE o.id = order_id));

-- Shared reference data.
CREATE POLICY merchant_templates_read ON public.merchant_templates FOR SELECT TO vorel_authenticated USING (true);
CREATE POLICY languages_read ON public.languages FOR SELECT TO vorel_authenticated USING (true);

-- Orders, their lines, sessions and payments change only through the procedures; the console may
-- touch the few fields it owns directly (a line's preparation state, the kitchen notes).
CREATE OR REPLACE FUNCTION private.guard_server_fields() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
  col text;
  protected text[] := TG_ARGV;
BEGIN
  IF current_user NOT IN ('vorel_authenticated', 'vorel_anon') THEN
    RETURN NEW;
  END IF;
  FOREACH col IN ARRAY protected LOOP
    IF to_jsonb(NEW) -> col IS DISTINCT FROM to_jsonb(OLD) -> col THEN
      RAISE EXCEPTION 'column "%" of "%" is maintained by the server', col, TG_TABLE_NAME
        USING ERRCODE = '42501';
    END IF;
  END LOOP;
  RETURN NEW;
END $$;

-- Ownership moves only through the store procedures; the reset rule counts from created_at.
CREATE TRIGGER merchants_guard BEFORE UPDATE ON public.merchants FOR EACH ROW
  EXECUTE FUNCTION private.guard_server_fields('id', 'owner_id', 'slug', 'created_at');

CREATE TRIGGER orders_guard BEFORE UPDATE ON public.orders FOR EACH ROW
  EXECUTE FUNCTION private.guard_server_fields('id', 'merchant_id', 'table_id', 'session_id', 'order_number',
    'status', 'paid', 'subtotal', 'tax_amount', 'total_amount', 'tax_details', 'business_date',
    'last_printed_round', 'confirmed_at', 'completed_at', 'cancelled_at', 'created_at');

CREATE TRIGGER order_items_guard BEFORE UPDATE ON public.order_items FOR EACH ROW
  EXECUTE FUNCTION private.guard_server_fields('id', 'order_id', 'item_id', 'item_name', 'quantity',
    'unit_price', 'line_total', 'selected_modifiers', 'submission_round', 'submitted_at', 'created_at');

CREATE TRIGGER tables_guard BEFORE UPDATE ON public.tables FOR EACH ROW
  EXECUTE FUNCTION private.guard_server_fields('id', 'merchant_id', 'current_session_id', 'qr_code_token',
    'created_at');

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
