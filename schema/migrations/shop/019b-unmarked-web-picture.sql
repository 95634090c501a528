-- The web-shop picture keeps its unmarked original beside it: a watermark is
-- always blended into the original, so marking again never darkens the picture.
ALTER TABLE productoimg ADD COLUMN IF NOT EXISTS original LONGBLOB NULL;
