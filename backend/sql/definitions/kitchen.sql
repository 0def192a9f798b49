-- The kitchen: printed rounds claimed once, stations and courses, bumps, firing held courses and
-- serving what is ready.
-- Applied again, as a whole, whenever its text changes (after the numbered migrations, in file name
-- order): every statement must be repeatable, and a trigger or policy may name only what exists by then.

CREATE OR REPLACE FUNCTION public.update_order_last_printed_round(p_order_id uuid, p_round integer)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE printed integer;
BEGIN
  IF p_round IS NULL OR p_round < 0 THEN
    RETURN private.failure('Invalid round', 'invalid_round');
  END IF;
  UPDATE public.orders SET last_printed_round = greatest(last_printed_round, p_round)
   WHERE id = p_order_id AND merchant_id = auth.merchant_id()
  RETURNING last_printed_round INTO printed;
  IF NOT FOUND THEN
    RETURN private.failure('Order not found', 'order_not_found');
  END IF;
  RETURN jsonb_build_object('success', true, 'order_id', p_order_id, 'last_printed_round', printed);
END $$;
REVOKE ALL ON FUNCTION public.update_order_last_printed_round(uuid, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.update_order_last_printed_round(uuid, integer) TO vorel_authenticated;

-- Raises last_printed_round to p_round only while it is still below; answers whether p_claim_id may
-- print those rounds: it raised it now, or raised it earlier under the same claim.
CREATE OR REPLACE FUNCTION public.claim_printed_round(p_order_id uuid, p_round integer, p_claim_id uuid)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  printed integer;
  won boolean;
BEGIN
  IF p_round IS NULL OR p_round < 1 OR p_claim_id IS NULL THEN
    RETURN private.failure('Invalid round', 'invalid_round');
  END IF;
  SELECT last_printed_round INTO printed FROM public.orders
   WHERE id = p_order_id AND merchant_id = auth.merchant_id() FOR UPDATE;
  IF NOT FOUND THEN
    RETURN private.failure('Order not found', 'order_not_found');
  END IF;
  IF printed < p_round THEN
    UPDATE public.orders SET last_printed_round = p_round WHERE id = p_order_id;
    INSERT INTO private.printed_round_claims (order_id, round, claim_id) VALUES (p_order_id, p_round, p_claim_id)
      ON CONFLICT (order_id, round) DO UPDATE SET claim_id = EXCLUDED.claim_id, claimed_at = now();
    printed := p_round;
    won := true;
  ELSE
    won := EXISTS (SELECT 1 FROM private.printed_round_claims
                    WHERE order_id = p_order_id AND round = p_round AND claim_id = p_claim_id);
  END IF;
  RETURN jsonb_build_object('success', true, 'won', won, 'order_id', p_order_id, 'last_printed_round', printed);
END $$;
REVOKE ALL ON FUNCTION public.claim_printed_round(uuid, integer, uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.claim_printed_round(uuid, integer, uuid) TO vorel_authenticated;

-- The kitchen screen's "bump": a round's lines still being made become READY. The lines' change
-- announces the order to every console of the store, and touching the order moves the sync cursor so
-- a console that was offline picks the round up on its next pull. Bumping a done round again succeeds.
CREATE OR REPLACE FUNCTION public.bump_kitchen_round(p_order_id uuid, p_round integer)
RETURNS jsonb LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT private.bump_round(p_order_id, p_round, NULL)
$$;
REVOKE ALL ON FUNCTION public.bump_kitchen_round(uuid, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.bump_kitchen_round(uuid, integer) TO vorel_authenticated;

-- A store's stations: an ordered list of [{id, name}], kept tidy or refused rather than half stored.
CREATE OR REPLACE FUNCTION private.normalize_stations() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  NEW.stations := private.tidy_named_list(NEW.stations, 'station');
  RETURN NEW;
END $$;

CREATE OR REPLACE TRIGGER merchants_normalize_stations BEFORE INSERT OR UPDATE OF stations ON public.merchants
  FOR EACH ROW EXECUTE FUNCTION private.normalize_stations();

-- The station a line of `p_item` goes to in `p_merchant`: the item's own, else its category's; a
-- station no longer in the store's list counts as none.
CREATE OR REPLACE FUNCTION private.line_station(p_merchant uuid, p_item uuid) RETURNS jsonb
LANGUAGE sql STABLE AS $$
  SELECT s.value
    FROM public.items i
    LEFT JOIN public.categories c ON c.id = i.category_id
    JOIN public.merchants m ON m.id = p_merchant
    CROSS JOIN LATERAL jsonb_array_elements(m.stations) s
   WHERE i.id = p_item AND s.value->>'id' = coalesce(nullif(i.station_id, ''), nullif(c.station_id, ''))
   LIMIT 1
$$;

-- The course a line comes in with is the staff's choice, checked against the store's list before it
-- gets here; whatever it was, the line leaves with the store's name and rank for it.
CREATE OR REPLACE FUNCTION private.route_order_line() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  store uuid;
  station jsonb;
  course jsonb;
BEGIN
  IF NEW.item_id IS NOT NULL THEN
    store := (SELECT merchant_id FROM public.orders WHERE id = NEW.order_id);
    station := private.line_station(store, NEW.item_id);
    course := private.line_course(store, NEW.item_id, NEW.course_id);
  END IF;
  NEW.station_id := station->>'id';
  NEW.station_name := station->>'name';
  NEW.course_id := course->>'id';
  NEW.course_name := course->>'name';
  NEW.course_rank := (course->>'rank')::integer;
  NEW.course_held := false;
  NEW.course_fired_at := NULL;
  RETURN NEW;
END $$;

CREATE OR REPLACE TRIGGER order_items_route_station BEFORE INSERT ON public.order_items
  FOR EACH ROW EXECUTE FUNCTION private.route_order_line();

-- A station's screen bumps only its own part of a round: the bar marking its drinks done leaves the
-- kitchen's dishes of the same round waiting. `p_station_id` '' is the part of no station.
CREATE OR REPLACE FUNCTION public.bump_kitchen_station(p_order_id uuid, p_round integer, p_station_id text)
RETURNS jsonb LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT private.bump_round(p_order_id, p_round, coalesce(p_station_id, ''))
$$;
REVOKE ALL ON FUNCTION public.bump_kitchen_station(uuid, integer, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.bump_kitchen_station(uuid, integer, text) TO vorel_authenticated;

-- One rule for every ordered list of names a store keeps: [{id, name}], unique non-empty ids, tidy
-- non-empty names.
CREATE OR REPLACE FUNCTION private.tidy_named_list(p_list jsonb, p_what text) RETURNS jsonb
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  entry jsonb;
  tidy jsonb := '[]';
  ids text[] := '{}';
  entry_id text;
  entry_name text;
BEGIN
  FOR entry IN SELECT value FROM jsonb_array_elements(p_list) LOOP
    IF jsonb_typeof(entry) <> 'object' THEN
      RAISE EXCEPTION 'A % is an object with an id and a name', p_what USING ERRCODE = '22023';
    END IF;
    entry_id := btrim(coalesce(entry->>'id', ''));
    entry_name := btrim(coalesce(private.tidy_name(entry->>'name'), ''));
    IF entry_id = '' OR entry_name = '' THEN
      RAISE EXCEPTION 'A % needs an id and a name', p_what USING ERRCODE = '22023';
    END IF;
    IF entry_id = ANY (ids) THEN
      RAISE EXCEPTION 'The % % is listed twice', p_what, entry_id USING ERRCODE = '22023';
    END IF;
    ids := ids || entry_id;
    tidy := tidy || jsonb_build_array(jsonb_build_object('id', entry_id, 'name', left(entry_name, 60)));
  END LOOP;
  RETURN tidy;
END $$;

CREATE OR REPLACE FUNCTION private.normalize_courses() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  NEW.courses := private.tidy_named_list(NEW.courses, 'course');
  RETURN NEW;
END $$;

CREATE OR REPLACE TRIGGER merchants_normalize_courses BEFORE INSERT OR UPDATE OF courses ON public.merchants
  FOR EACH ROW EXECUTE FUNCTION private.normalize_courses();

-- A line's course: the one staff chose for it while taking the order, else its item's own, else its
-- category's. A course no longer in the store's list counts as none, as a station does. Only staff
-- choose: a diner's lines are priced without a course and take the store's defaults.
CREATE OR REPLACE FUNCTION private.line_course(p_merchant uuid, p_item uuid, p_chosen text) RETURNS jsonb
LANGUAGE sql STABLE AS $$
  SELECT s.value || jsonb_build_object('rank', s.rank)
    FROM public.items i
    LEFT JOIN public.categories c ON c.id = i.category_id
    JOIN public.merchants m ON m.id = p_merchant
    CROSS JOIN LATERAL jsonb_array_elements(m.courses) WITH ORDINALITY s(value, rank)
   WHERE i.id = p_item
     AND s.value->>'id' = coalesce(nullif(p_chosen, ''), nullif(i.course_id, ''), nullif(c.course_id, ''))
   LIMIT 1
$$;

-- A round comes in as one statement: the lines of courses after the round's first are held.
CREATE OR REPLACE FUNCTION private.hold_later_courses() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  UPDATE public.order_items i SET course_held = true
    FROM (SELECT order_id, submission_round, min(course_rank) AS first_rank
            FROM added WHERE course_rank IS NOT NULL GROUP BY order_id, submission_round) r
   WHERE i.id IN (SELECT id FROM added)
     AND i.order_id = r.order_id AND i.submission_round = r.submission_round AND i.course_rank > r.first_rank;
  RETURN NULL;
END $$;

CREATE OR REPLACE TRIGGER order_items_hold_courses AFTER INSERT ON public.order_items
  REFERENCING NEW TABLE AS added FOR EACH STATEMENT EXECUTE FUNCTION private.hold_later_courses();

-- Staff fire a held course: its lines leave their rounds for a new round of their own, which the
-- kitchen has not had, carrying the notes of the rounds they came from.
CREATE OR REPLACE FUNCTION public.fire_course(p_order_id uuid, p_course_id text)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  ord public.orders%ROWTYPE;
  v_round integer;
  notes text;
BEGIN
  SELECT * INTO ord FROM public.orders
   WHERE id = p_order_id AND merchant_id = auth.merchant_id() FOR UPDATE;
  IF NOT FOUND THEN
    RETURN private.failure('Order not found', 'order_not_found');
  END IF;
  IF ord.status <> 'CONFIRMED' THEN
    RETURN private.failure(format('A %s order cannot fire a course', lower(ord.status)), 'course_fire_status',
                           jsonb_build_object('status', ord.status));
  END IF;
  IF NOT EXISTS (SELECT 1 FROM public.order_items
                  WHERE order_id = ord.id AND course_id = p_course_id AND course_held AND preparation_status <> 'CANCELLED') THEN
    RETURN private.failure('Nothing of this course is held', 'course_not_held');
  END IF;
  SELECT max(submission_round) + 1 INTO v_round FROM public.order_items WHERE order_id = ord.id;
  SELECT string_agg(DISTINCT ord.round_notes->>(i.submission_round::text), E'\n') INTO notes
    FROM public.order_items i WHERE i.order_id = ord.id AND i.course_id = p_course_id AND i.course_held;
  UPDATE public.order_items
     SET submission_round = v_round, course_held = false, course_fired_at = now(), submitted_at = now()
   WHERE order_id = ord.id AND course_id = p_course_id AND course_held;
  UPDATE public.orders
     SET round_notes = CASE WHEN notes IS NULL THEN round_notes ELSE round_notes || jsonb_build_object(v_round::text, notes) END,
         updated_at = now()
   WHERE id = ord.id;
  RETURN jsonb_build_object('success', true, 'round', v_round, 'order', private.order_json(ord.id));
END $$;
REVOKE ALL ON FUNCTION public.fire_course(uuid, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.fire_course(uuid, text) TO vorel_authenticated;

-- A bump marks what the kitchen made: a held course is not made yet and stays waiting. One body for
-- the whole round (`p_station_id` NULL) and one station's part of it ('' for no station).
CREATE OR REPLACE FUNCTION private.bump_round(p_order_id uuid, p_round integer, p_station_id text)
RETURNS jsonb LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  ord public.orders%ROWTYPE;
BEGIN
  SELECT * INTO ord FROM public.orders
   WHERE id = p_order_id AND merchant_id = auth.merchant_id() FOR UPDATE;
  IF NOT FOUND THEN
    RETURN private.failure('Order not found', 'order_not_found');
  END IF;
  IF ord.status NOT IN ('CONFIRMED', 'COMPLETED') THEN
    RETURN private.failure(format('A %s order has nothing in the kitchen', lower(ord.status)), 'order_not_in_kitchen',
                           jsonb_build_object('status', ord.status));
  END IF;
  IF NOT EXISTS (SELECT 1 FROM public.order_items
                  WHERE order_id = ord.id AND submission_round = p_round
                    AND (p_station_id IS NULL OR coalesce(station_id, '') = p_station_id)) THEN
    RETURN private.failure(CASE WHEN p_station_id IS NULL THEN format('Round %s is not part of this order', p_round)
                                ELSE format('Round %s has nothing for this station', p_round) END,
                           CASE WHEN p_station_id IS NULL THEN 'round_not_in_order' ELSE 'round_not_for_station' END,
                           jsonb_build_object('n', p_round));
  END IF;
  UPDATE public.order_items SET preparation_status = 'READY'
   WHERE order_id = ord.id AND submission_round = p_round AND NOT course_held
     AND (p_station_id IS NULL OR coalesce(station_id, '') = p_station_id)
     AND preparation_status IN ('PENDING', 'PREPARING');
  UPDATE public.orders SET updated_at = now() WHERE id = ord.id;
  RETURN jsonb_build_object('success', true, 'order', private.order_json(ord.id));
END $$;

-- Food the kitchen bumped waits at the pass as READY; staff taking it to the table mark it SERVED, which
-- clears "ready to serve" on every console. Touching the order moves the sync cursor, as a bump does.
-- Marking an order with nothing waiting succeeds and changes nothing, so a repeated tap is harmless.
CREATE OR REPLACE FUNCTION public.serve_ready_lines(p_order_id uuid)
RETURNS jsonb LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  ord public.orders%ROWTYPE;
  served integer;
BEGIN
  SELECT * INTO ord FROM public.orders
   WHERE id = p_order_id AND merchant_id = auth.merchant_id() FOR UPDATE;
  IF NOT FOUND THEN
    RETURN private.failure('Order not found', 'order_not_found');
  END IF;
  UPDATE public.order_items SET preparation_status = 'SERVED'
   WHERE order_id = ord.id AND preparation_status = 'READY';
  GET DIAGNOSTICS served = ROW_COUNT;
  IF served > 0 THEN
    UPDATE public.orders SET updated_at = now() WHERE id = ord.id;
  END IF;
  RETURN jsonb_build_object('success', true, 'served', served, 'order', private.order_json(ord.id));
END $$;
REVOKE ALL ON FUNCTION public.serve_ready_lines(uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.serve_ready_lines(uuid) TO vorel_authenticated;
