-- Tax and discount columns that totals sum default to 0, and older empty values
-- become 0, so a plain SUM never drops a line.
UPDATE ventadir_comg SET avgiva = 0 WHERE avgiva IS NULL;
UPDATE ventadir_comg SET impuesto2 = 0 WHERE impuesto2 IS NULL;
ALTER TABLE ventadir_comg MODIFY avgiva DOUBLE NULL DEFAULT 0, MODIFY impuesto2 DOUBLE NULL DEFAULT 0;
UPDATE lineaseliminadas SET avgiva = 0 WHERE avgiva IS NULL;
UPDATE lineaseliminadas SET impuesto2 = 0 WHERE impuesto2 IS NULL;
ALTER TABLE lineaseliminadas MODIFY avgiva DOUBLE NULL DEFAULT 0, MODIFY impuesto2 DOUBLE NULL DEFAULT 0;
UPDATE complementog SET impuesto2 = 0 WHERE impuesto2 IS NULL;
ALTER TABLE complementog MODIFY impuesto2 DOUBLE NULL DEFAULT 0;
UPDATE alb_comg SET descuento = 0 WHERE descuento IS NULL;
UPDATE alb_comg SET avgiva = 0 WHERE avgiva IS NULL;
UPDATE alb_comg SET impuesto2 = 0 WHERE impuesto2 IS NULL;
ALTER TABLE alb_comg MODIFY descuento INT NULL DEFAULT 0, MODIFY avgiva DOUBLE NULL DEFAULT 0,
  MODIFY impuesto2 DOUBLE NULL DEFAULT 0;
UPDATE tiquet SET dto = 0 WHERE dto IS NULL;
ALTER TABLE tiquet MODIFY dto INT NULL DEFAULT 0;
