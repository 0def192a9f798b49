-- The gateway's schema; the triggers that notify it and its loaders are in definitions/gateway.sql.

CREATE SCHEMA IF NOT EXISTS gateway;
REVOKE ALL ON SCHEMA gateway FROM PUBLIC;
GRANT USAGE ON SCHEMA gateway TO vorel_app;
