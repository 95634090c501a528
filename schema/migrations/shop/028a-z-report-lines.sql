-- A line is in no Z until one stamps it: it carries 0 rather than nothing, so the
-- next Z finds its free lines through the key on z.
UPDATE ventadir_comg SET z = 0 WHERE z IS NULL;
ALTER TABLE ventadir_comg MODIFY z INT NULL DEFAULT 0;
UPDATE lineaseliminadas SET z = 0 WHERE z IS NULL;
ALTER TABLE lineaseliminadas MODIFY z INT NULL DEFAULT 0;
-- The statistics read the sales of one state over a span of days and hours.
ALTER TABLE ventadirecta ADD KEY IF NOT EXISTS ventadirecta_estado_fecha (cerrada, fecha_venta, hora);
-- The payments statistics read payments by day and hour.
ALTER TABLE pagoscobros ADD KEY IF NOT EXISTS pagoscobros_fecha_hora (fecha, hora);
