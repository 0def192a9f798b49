-- The gateway reads a batch of records in one query (gateway.event_messages); the one-record loader goes.
DROP FUNCTION IF EXISTS gateway.record_json(text, uuid, uuid);
