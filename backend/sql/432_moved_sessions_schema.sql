-- The tables a visit moved away from, so a phone still open at an old table's code can follow its
-- party's order to the table it sits at now.
ALTER TABLE public.table_sessions ADD COLUMN moved_from uuid[] NOT NULL DEFAULT '{}';
