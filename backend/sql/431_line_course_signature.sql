DROP FUNCTION IF EXISTS private.line_course(uuid, uuid);
