-- A table with seated diners cannot be reserved: a reservation later undone would write AVAILABLE over
-- the open session, and the floor would show an occupied table as free.
CREATE OR REPLACE FUNCTION private.refuse_reserving_open_table() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  IF NEW.status = 'RESERVED' AND OLD.status IS DISTINCT FROM 'RESERVED'
     AND (NEW.current_session_id IS NOT NULL
          OR EXISTS (SELECT 1 FROM public.table_sessions s WHERE s.table_id = NEW.id AND s.ended_at IS NULL)) THEN
    RAISE EXCEPTION 'Table % has an open session and cannot be reserved', NEW.table_number
      USING ERRCODE = 'P0001';
  END IF;
  RETURN NEW;
END $$;

DROP TRIGGER IF EXISTS tables_reserve_guard ON public.tables;
CREATE TRIGGER tables_reserve_guard BEFORE UPDATE OF status ON public.tables FOR EACH ROW
  EXECUTE FUNCTION private.refuse_reserving_open_table();
