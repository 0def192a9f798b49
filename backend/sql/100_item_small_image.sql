-- The item editor saves a small copy of the item's picture beside the large one, for lists and cards.
ALTER TABLE public.items ADD COLUMN IF NOT EXISTS image_small_url text;
