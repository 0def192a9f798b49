-- Three diner procedures answer in new types now that refusals carry codes.
DROP FUNCTION IF EXISTS private.diner_unavailable_lines(uuid, jsonb);
DROP FUNCTION IF EXISTS private.diner_round_bounds(public.tables, jsonb, integer);
DROP FUNCTION IF EXISTS private.diner_limit_reached(public.tables, text);
