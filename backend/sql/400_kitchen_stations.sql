-- Kitchen stations: a store's ordered list of places that make food or drink (kitchen, bar, grill…).
-- A category sends its items to a station, an item may send itself elsewhere, and a printer serves
-- one station (or, without one, every station). Each order line keeps the station it was routed to
-- when it was ordered, so a ticket printed or shown later names the same station whatever the menu
-- says by then. A store with no stations has no station on any line: one default station, as before.

ALTER TABLE public.merchants ADD COLUMN stations jsonb NOT NULL DEFAULT '[]' CHECK (jsonb_typeof(stations) = 'array');
ALTER TABLE public.categories ADD COLUMN station_id text;
ALTER TABLE public.items ADD COLUMN station_id text;
ALTER TABLE public.printers ADD COLUMN station_id text;
ALTER TABLE public.order_items ADD COLUMN station_id text, ADD COLUMN station_name text;

-- The list is kept as [{id, name}] with unique, non-empty ids and tidy, non-empty names, in the
-- store's order; anything else is refused rather than half stored.
CREATE FUNCTION private.normalize_stations() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  entry jsonb;
  tidy jsonb := '[]';
  ids text[] := '{}';
  station_id text;
  station_name text;
BEGIN
  FOR entry IN SELECT value FROM jsonb_array_elements(NEW.stations) LOOP
    IF jsonb_typeof(entry) <> 'object' THEN
      RAISE EXCEPTION 'A station is an object with an id and a name' USING ERRCODE = '22023';
    END IF;
    station_id := btrim(coalesce(entry->>'id', ''));
    station_name := btrim(coalesce(private.tidy_name(entry->>'name'), ''));
    IF station_id = '' OR station_name = '' THEN
      RAISE EXCEPTION 'A station needs an id and a name' USING ERRCODE = '22023';
    END IF;
    IF station_id = ANY (ids) THEN
      RAISE EXCEPTION 'Station % is listed twice', station_id USING ERRCODE = '22023';
    END IF;
    ids := ids || station_id;
    tidy := tidy || jsonb_build_array(jsonb_build_object('id', station_id, 'name', left(station_name, 60)));
  END LOOP;
  NEW.stations := tidy;
  RETURN NEW;
END $$;

CREATE TRIGGER merchants_normalize_stations BEFORE INSERT OR UPDATE OF stations ON public.merchants
  FOR EACH ROW EXECUTE FUNCTION private.normalize_stations();

-- The station a line of `p_item` goes to in `p_merchant`: the item's own, else its category's; a
-- station no longer in the store's list counts as none.
CREATE FUNCTION private.line_station(p_merchant uuid, p_item uuid) RETURNS jsonb
LANGUAGE sql STABLE AS $$
  SELECT s.value
    FROM public.items i
    LEFT JOIN public.categories c ON c.id = i.category_id
    JOIN public.merchants m ON m.id = p_merchant
    CROSS JOIN LATERAL jsonb_array_elements(m.stations) s
   WHERE i.id = p_item AND s.value->>'id' = coalesce(nullif(i.station_id, ''), nullif(c.station_id, ''))
   LIMIT 1
$$;

-- Every way a line comes in (staff order, diner round, a later round) passes here, so routing needs
-- no change to the procedures that insert lines.
CREATE FUNCTION private.route_order_line() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  station jsonb;
BEGIN
  IF NEW.item_id IS NOT NULL THEN
    station := private.line_station((SELECT merchant_id FROM public.orders WHERE id = NEW.order_id), NEW.item_id);
  END IF;
  NEW.station_id := station->>'id';
  NEW.station_name := station->>'name';
  RETURN NEW;
END $$;

CREATE TRIGGER order_items_route_station BEFORE INSERT ON public.order_items
  FOR EACH ROW EXECUTE FUNCTION private.route_order_line();
