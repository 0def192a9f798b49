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
CREATE INDEX no_sale_openings_merchant_created_idx ON public.no_sale_openings (merchant_id, created_at DESC);

ALTER TABLE public.no_sale_openings ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.no_sale_openings FORCE ROW LEVEL SECURITY;
-- Read only: rows are written by record_no_sale alone, so nobody can back-date or erase one.
GRANT SELECT ON public.no_sale_openings TO vorel_authenticated;
