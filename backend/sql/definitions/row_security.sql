-- Who may see and change what: a signed-in user reaches only the rows of the store named in the
-- token's app_metadata.merchant_id; rows owned through a parent follow the parent. Procedures that
-- must reach further run as the table owner and check ownership themselves. Each table's row-level
-- security is switched on by the migration that creates it.
-- Applied again, as a whole, whenever its text changes (after the numbered migrations, in file name
-- order): every statement must be repeatable, and a trigger or policy may name only what exists by then.

-- Owner of the row through merchant_id. References to other rows (a category, a table, a group)
-- are checked under the same policies, so a store cannot point at another store's rows.
DROP POLICY IF EXISTS merchants_own ON public.merchants;
CREATE POLICY merchants_own ON public.merchants TO vorel_authenticated
  USING (id = (SELECT auth.merchant_id())) WITH CHECK (id = (SELECT auth.merchant_id()));

DROP POLICY IF EXISTS pos_integrations_own ON public.merchant_pos_integrations;
CREATE POLICY pos_integrations_own ON public.merchant_pos_integrations TO vorel_authenticated
  USING (merchant_id = (SELECT auth.merchant_id())) WITH CHECK (merchant_id = (SELECT auth.merchant_id()));

DROP POLICY IF EXISTS categories_own ON public.categories;
CREATE POLICY categories_own ON public.categories TO vorel_authenticated
  USING (merchant_id = (SELECT auth.merchant_id())) WITH CHECK (merchant_id = (SELECT auth.merchant_id()));

DROP POLICY IF EXISTS items_own ON public.items;
CREATE POLICY items_own ON public.items TO vorel_authenticated
  USING (merchant_id = (SELECT auth.merchant_id()))
  WITH CHECK (merchant_id = (SELECT auth.merchant_id())
              AND (category_id IS NULL OR EXISTS (SELECT 1 FROM public.categories c WHERE c.id = category_id)));

DROP POLICY IF EXISTS modifier_groups_own ON public.modifier_groups;
CREATE POLICY modifier_groups_own ON public.modifier_groups TO vorel_authenticated
  USING (merchant_id = (SELECT auth.merchant_id())) WITH CHECK (merchant_id = (SELECT auth.merchant_id()));

DROP POLICY IF EXISTS tables_own ON public.tables;
CREATE POLICY tables_own ON public.tables TO vorel_authenticated
  USING (merchant_id = (SELECT auth.merchant_id()))
  WITH CHECK (merchant_id = (SELECT auth.merchant_id())
              AND (current_session_id IS NULL
                   OR EXISTS (SELECT 1 FROM public.table_sessions s WHERE s.id = current_session_id)));

DROP POLICY IF EXISTS table_sessions_own ON public.table_sessions;
CREATE POLICY table_sessions_own ON public.table_sessions TO vorel_authenticated
  USING (merchant_id = (SELECT auth.merchant_id()));

DROP POLICY IF EXISTS orders_own ON public.orders;
CREATE POLICY orders_own ON public.orders TO vorel_authenticated
  USING (merchant_id = (SELECT auth.merchant_id())) WITH CHECK (merchant_id = (SELECT auth.merchant_id()));

DROP POLICY IF EXISTS payments_own ON public.payments;
CREATE POLICY payments_own ON public.payments TO vorel_authenticated
  USING (merchant_id = (SELECT auth.merchant_id()));

DROP POLICY IF EXISTS service_requests_own ON public.service_requests;
CREATE POLICY service_requests_own ON public.service_requests TO vorel_authenticated
  USING (merchant_id = (SELECT auth.merchant_id()))
  WITH CHECK (merchant_id = (SELECT auth.merchant_id())
              AND (table_id IS NULL OR EXISTS (SELECT 1 FROM public.tables t WHERE t.id = table_id)));

DROP POLICY IF EXISTS printers_own ON public.printers;
CREATE POLICY printers_own ON public.printers TO vorel_authenticated
  USING (merchant_id = (SELECT auth.merchant_id())) WITH CHECK (merchant_id = (SELECT auth.merchant_id()));

-- Rows owned through their parent.
DROP POLICY IF EXISTS modifier_options_parent ON public.modifier_options;
CREATE POLICY modifier_options_parent ON public.modifier_options TO vorel_authenticated
  USING (EXISTS (SELECT 1 FROM public.modifier_groups g WHERE g.id = group_id))
  WITH CHECK (EXISTS (SELECT 1 FROM public.modifier_groups g WHERE g.id = group_id));

DROP POLICY IF EXISTS item_modifier_groups_parent ON public.item_modifier_groups;
CREATE POLICY item_modifier_groups_parent ON public.item_modifier_groups TO vorel_authenticated
  USING (EXISTS (SELECT 1 FROM public.items i WHERE i.id = item_id))
  WITH CHECK (EXISTS (SELECT 1 FROM public.items i WHERE i.id = item_id)
              AND EXISTS (SELECT 1 FROM public.modifier_groups g WHERE g.id = modifier_group_id));

DROP POLICY IF EXISTS item_translations_parent ON public.item_translations;
CREATE POLICY item_translations_parent ON public.item_translations TO vorel_authenticated
  USING (EXISTS (SELECT 1 FROM public.items i WHERE i.id = item_id))
  WITH CHECK (EXISTS (SELECT 1 FROM public.items i WHERE i.id = item_id));

DROP POLICY IF EXISTS category_translations_parent ON public.category_translations;
CREATE POLICY category_translations_parent ON public.category_translations TO vorel_authenticated
  USING (EXISTS (SELECT 1 FROM public.categories c WHERE c.id = category_id))
  WITH CHECK (EXISTS (SELECT 1 FROM public.categories c WHERE c.id = category_id));

DROP POLICY IF EXISTS order_items_parent ON public.order_items;
CREATE POLICY order_items_parent ON public.order_items TO vorel_authenticated
  USING (EXISTS (SELECT 1 FROM public.orders o WHERE o.id = order_id))
  WITH CHECK (EXISTS (SELECT 1 FROM public.orders o WHERE o.id = order_id));

-- Shared reference data.
DROP POLICY IF EXISTS merchant_templates_read ON public.merchant_templates;
CREATE POLICY merchant_templates_read ON public.merchant_templates FOR SELECT TO vorel_authenticated USING (true);

DROP POLICY IF EXISTS languages_read ON public.languages;
CREATE POLICY languages_read ON public.languages FOR SELECT TO vorel_authenticated USING (true);

DROP POLICY IF EXISTS no_sale_openings_own ON public.no_sale_openings;
CREATE POLICY no_sale_openings_own ON public.no_sale_openings TO vorel_authenticated
  USING (merchant_id = (SELECT auth.merchant_id()));

DROP POLICY IF EXISTS overpayments_own ON public.overpayments;
CREATE POLICY overpayments_own ON public.overpayments TO vorel_authenticated
  USING (merchant_id = (SELECT auth.merchant_id()));

DROP POLICY IF EXISTS modifier_group_translations_parent ON public.modifier_group_translations;
CREATE POLICY modifier_group_translations_parent ON public.modifier_group_translations TO vorel_authenticated
  USING (EXISTS (SELECT 1 FROM public.modifier_groups g WHERE g.id = group_id))
  WITH CHECK (EXISTS (SELECT 1 FROM public.modifier_groups g WHERE g.id = group_id));

DROP POLICY IF EXISTS modifier_option_translations_parent ON public.modifier_option_translations;
CREATE POLICY modifier_option_translations_parent ON public.modifier_option_translations TO vorel_authenticated
  USING (EXISTS (SELECT 1 FROM public.modifier_options o WHERE o.id = option_id))
  WITH CHECK (EXISTS (SELECT 1 FROM public.modifier_options o WHERE o.id = option_id));
