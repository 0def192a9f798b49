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
