-- A front printer can have the cash drawer on its kick-out port; the console pulses it on a cash payment.
ALTER TABLE public.printers ADD COLUMN opens_cash_drawer boolean NOT NULL DEFAULT false;

-- Every opening of the drawer without a sale, with who asked for it, for the manager's audit.
CREATE TABLE public.no_sale_openings (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  merchant_id uuid NOT NULL REFERENCES public.merchants(id) ON DELETE CASCADE,
  printer_id uuid REFERENCES public.printers(id) ON DELETE SET NULL,
  opened_by uuid NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE TRIGGER no_sale_openings_touch BEFORE INSERT OR UPDATE ON public.no_sale_openings
  FOR EACH ROW EXECUTE FUNCTION private.touch_updated_at();
CREATE INDEX no_sale_openings_merchant_created_idx ON public.no_sale_openings (merchant_id, created_at DESC);

ALTER TABLE public.no_sale_openings ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.no_sale_openings FORCE ROW LEVEL SECURITY;
CREATE POLICY no_sale_openings_own ON public.no_sale_openings TO vorel_authenticated
  USING (merchant_id = (SELECT auth.merchant_id()));
-- Read only: rows are written by record_no_sale alone, so nobody can back-date or erase one.
GRANT SELECT ON public.no_sale_openings TO vorel_authenticated;

-- Logs a "No sale" opening of the drawer on one of the store's drawer printers; the console pulses the
-- drawer only once this answered success.
CREATE OR REPLACE FUNCTION public.record_no_sale(p_printer_id uuid)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  opening uuid;
BEGIN
  IF auth.merchant_id() IS NULL OR auth.uid() IS NULL THEN
    RETURN private.failure('Not signed in to a store');
  END IF;
  IF NOT EXISTS (SELECT 1 FROM public.printers
                  WHERE id = p_printer_id AND merchant_id = auth.merchant_id()
                    AND opens_cash_drawer AND is_active AND deleted_at IS NULL) THEN
    RETURN private.failure('Printer does not open a cash drawer');
  END IF;
  INSERT INTO public.no_sale_openings (merchant_id, printer_id, opened_by)
    VALUES (auth.merchant_id(), p_printer_id, auth.uid()) RETURNING id INTO opening;
  RETURN jsonb_build_object('success', true, 'id', opening);
END $$;

REVOKE ALL ON FUNCTION public.record_no_sale(uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.record_no_sale(uuid) TO vorel_authenticated;
