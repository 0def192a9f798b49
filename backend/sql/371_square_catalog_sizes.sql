-- The catalogue import keeps every variation and every price: an item sold in several sizes gets a
-- required single choice "Size" whose options add each size's difference to the lowest price, and an
-- item whose price Square leaves to the till comes in unavailable until it is priced here.

ALTER TABLE private.pos_object_links DROP CONSTRAINT pos_object_links_kind_check;
ALTER TABLE private.pos_object_links ADD CONSTRAINT pos_object_links_kind_check
  CHECK (kind IN ('category', 'modifier_list', 'modifier', 'item', 'size_group', 'size'));
