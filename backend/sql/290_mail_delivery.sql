-- Mail is delivered from the outbox by whichever instance claims it first; the claim names it.
ALTER TABLE auth.mail_outbox ADD COLUMN delivered_by text;
CREATE INDEX mail_outbox_unsent_idx ON auth.mail_outbox (id) WHERE sent_at IS NULL;
