-- Courses: a store's ordered list (starters, mains, desserts…), a default course per category. Each
-- line takes its category's course when it comes in. Within a round, the lines of its first course go
-- to the kitchen at once and the lines of later courses are held until staff fire that course, which
-- moves them into a round of their own, so the kitchen prints and shows them then. A store with no
-- courses holds nothing.

ALTER TABLE public.merchants ADD COLUMN courses jsonb NOT NULL DEFAULT '[]' CHECK (jsonb_typeof(courses) = 'array');
ALTER TABLE public.categories ADD COLUMN course_id text;
ALTER TABLE public.order_items
  ADD COLUMN course_id text,
  ADD COLUMN course_name text,
  ADD COLUMN course_rank integer,
  ADD COLUMN course_held boolean NOT NULL DEFAULT false,
  ADD COLUMN course_fired_at timestamptz;
