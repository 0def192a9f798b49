-- The image quota counts a store's objects and bytes over all its folders.
CREATE INDEX objects_merchant_idx ON storage.objects (bucket, merchant_id);
