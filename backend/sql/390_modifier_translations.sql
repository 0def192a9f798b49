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

CREATE POLICY modifier_group_translations_parent ON public.modifier_group_translations TO vorel_authenticated
  USING (EXISTS (SELECT 1 FROM public.modifier_groups g WHERE g.id = group_id))
  WITH CHECK (EXISTS (SELECT 1 FROM public.modifier_groups g WHERE g.id = group_id));

CREATE POLICY modifier_option_translations_parent ON public.modifier_option_translations TO vorel_authenticated
  USING (EXISTS (SELECT 1 FROM public.modifier_options o WHERE o.id = option_id))
  WITH CHECK (EXISTS (SELECT 1 FROM public.modifier_options o WHERE o.id = option_id));

GRANT SELECT, INSERT, UPDATE, DELETE ON public.modifier_group_translations, public.modifier_option_translations
  TO vorel_authenticated;

CREATE TRIGGER modifier_group_translations_touch BEFORE INSERT OR UPDATE ON public.modifier_group_translations
  FOR EACH ROW EXECUTE FUNCTION private.touch_updated_at();
CREATE TRIGGER modifier_option_translations_touch BEFORE INSERT OR UPDATE ON public.modifier_option_translations
  FOR EACH ROW EXECUTE FUNCTION private.touch_updated_at();

CREATE TRIGGER modifier_group_translations_tidy_names BEFORE INSERT OR UPDATE ON public.modifier_group_translations
  FOR EACH ROW EXECUTE FUNCTION private.tidy_names('translated_name');
CREATE TRIGGER modifier_option_translations_tidy_names BEFORE INSERT OR UPDATE ON public.modifier_option_translations
  FOR EACH ROW EXECUTE FUNCTION private.tidy_names('translated_name');

-- Consoles keep each group and option with its translations; the translations carry no change cursor
-- of their owner, so a changed one marks its owner changed and the next pull brings it back with them.
CREATE FUNCTION private.touch_translated_owner() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  owners uuid[];
BEGIN
  IF TG_TABLE_NAME = 'modifier_group_translations' THEN
    IF TG_OP = 'DELETE' THEN
      SELECT array_agg(group_id) INTO owners FROM old_rows;
    ELSE
      SELECT array_agg(group_id) INTO owners FROM new_rows;
    END IF;
    UPDATE public.modifier_groups SET updated_at = clock_timestamp() WHERE id = ANY (owners);
  ELSE
    IF TG_OP = 'DELETE' THEN
      SELECT array_agg(option_id) INTO owners FROM old_rows;
    ELSE
      SELECT array_agg(option_id) INTO owners FROM new_rows;
    END IF;
    UPDATE public.modifier_options SET updated_at = clock_timestamp() WHERE id = ANY (owners);
  END IF;
  RETURN NULL;
END $$;

-- An update never moves a translation to another owner (the console upserts by owner and language),
-- so the new rows name every owner touched.
CREATE TRIGGER modifier_group_translations_inserted AFTER INSERT ON public.modifier_group_translations
  REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION private.touch_translated_owner();
CREATE TRIGGER modifier_group_translations_updated AFTER UPDATE ON public.modifier_group_translations
  REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION private.touch_translated_owner();
CREATE TRIGGER modifier_group_translations_deleted AFTER DELETE ON public.modifier_group_translations
  REFERENCING OLD TABLE AS old_rows FOR EACH STATEMENT EXECUTE FUNCTION private.touch_translated_owner();
CREATE TRIGGER modifier_option_translations_inserted AFTER INSERT ON public.modifier_option_translations
  REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION private.touch_translated_owner();
CREATE TRIGGER modifier_option_translations_updated AFTER UPDATE ON public.modifier_option_translations
  REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION private.touch_translated_owner();
CREATE TRIGGER modifier_option_translations_deleted AFTER DELETE ON public.modifier_option_translations
  REFERENCING OLD TABLE AS old_rows FOR EACH STATEMENT EXECUTE FUNCTION private.touch_translated_owner();

REVOKE ALL ON FUNCTION private.touch_translated_owner() FROM PUBLIC;
