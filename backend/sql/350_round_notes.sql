-- Each round's own note, keyed by its round number: the kitchen ticket of a round prints what the diner
-- wrote with that round. `kitchen_notes` keeps every note of the order, one per line, as before.
ALTER TABLE public.orders ADD COLUMN round_notes jsonb NOT NULL DEFAULT '{}'
  CHECK (jsonb_typeof(round_notes) = 'object');

-- Earlier orders kept only the joined text; it stays with their first round, where it was shown.
UPDATE public.orders SET round_notes = jsonb_build_object('1', kitchen_notes)
 WHERE kitchen_notes IS NOT NULL AND btrim(kitchen_notes) <> '';
