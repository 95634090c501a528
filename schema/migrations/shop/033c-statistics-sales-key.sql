-- The statistics read the sales of one state over a span of days and group them by
-- table, employee, till or customer: this key holds those columns too, so a span of
-- sales is read from the key alone, without reading each sale's row.
ALTER TABLE ventadirecta
  ADD KEY IF NOT EXISTS ventadirecta_estadisticas (cerrada, fecha_venta, hora, num_mesa, id_camarero, id_caja, dni);
