-- An item may belong to a course of its own, over its category's (a starter-sized dish in the mains).
ALTER TABLE public.items ADD COLUMN course_id text;
