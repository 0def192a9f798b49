-- The visit a merged-away table's session joined, so a phone still open at that table's code can follow
-- the bill it became part of.
ALTER TABLE public.table_sessions
  ADD COLUMN merged_into uuid REFERENCES public.table_sessions(id) ON DELETE SET NULL;
