DROP FUNCTION IF EXISTS gateway.record_json(text, uuid, uuid);
