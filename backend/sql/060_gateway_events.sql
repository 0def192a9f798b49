-- Live change events for the gateway (/ws).
--
-- Triggers NOTIFY one channel with a small payload: {"k": kind, "m": merchant, "id": record,
-- "x": transaction}. The gateway loads the row itself after commit, so no row is lost to the
-- payload size limit. Statement-level triggers send one notification per record per statement,
-- and PostgreSQL folds identical payloads within a transaction: an order whose lines change three
-- times in one transaction is announced once, after commit. The transaction id lets the gateway
-- drop an update that follows the creation of the same record in that transaction.
-- Trigger functions run with definer rights: writers have no access to schema private.

CREATE SCHEMA IF NOT EXISTS gateway;
REVOKE ALL ON SCHEMA gateway FROM PUBLIC;
GRANT USAGE ON SCHEMA gateway TO vorel_app;
