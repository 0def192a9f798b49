-- Modifier groups and options in the store's other languages, kept like the names of items and
-- categories: one row per owner and language.
CREATE TABLE public.modifier_group_translations (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  group_id uuid NOT NULL REFERENCES public.modifier_groups(id) ON DELETE CASCADE,
  language_code text NOT NULL CHECK (language_code <> ''),
  translated_name text NOT NULL,
  translated_description text,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  UNIQUE (group_id, language_code)
);

CREATE TABLE public.modifier_option_translations (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  option_id uuid NOT NULL REFERENCES public.modifier_options(id) ON DELETE CASCADE,
  language_code text NOT NULL CHECK (language_code <> ''),
  translated_name text NOT NULL,
  translated_description text,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  UNIQUE (option_id, language_code)
);

ALTER TABLE public.modifier_group_translations ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.modifier_group_translations FORCE ROW LEVEL SECURITY;
ALTER TABLE public.modifier_option_translations ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.modifier_option_translations FORCE ROW LEVEL SECURITY;

GRANT SELECT, INSERT, UPDATE, DELETE ON public.modifier_group_translations, public.modifier_option_translations
  TO vorel_authenticated;
