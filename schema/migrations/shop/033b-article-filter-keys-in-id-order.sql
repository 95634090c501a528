-- The article list's filters on equal values (family, tax, the yes/no flags) read a
-- page of their articles from these keys in the id's order, and count them from the
-- key alone; an extra family's articles and a colour's or a size's come from their
-- own tables' keys in the same order.
ALTER TABLE complementog
  ADD KEY IF NOT EXISTS complementog_venta_familia (cafeteria, id_tipo_comg, id_complementog),
  ADD KEY IF NOT EXISTS complementog_venta_iva (cafeteria, avgiva, id_complementog),
  ADD KEY IF NOT EXISTS complementog_venta_venta (cafeteria, venta, id_complementog),
  ADD KEY IF NOT EXISTS complementog_venta_inventario (cafeteria, inventario, id_complementog),
  ADD KEY IF NOT EXISTS complementog_venta_opencart (cafeteria, sincopencart, id_complementog),
  ADD KEY IF NOT EXISTS complementog_venta_cocina (cafeteria, cocina, id_complementog);
ALTER TABLE tipo_comg_comg ADD KEY IF NOT EXISTS tipo_comg_comg_familia_articulo (id_tipo_comg, id_complementog);
ALTER TABLE variaciones
  ADD KEY IF NOT EXISTS variaciones_color_articulo (id_color, id_complementog),
  ADD KEY IF NOT EXISTS variaciones_talla_articulo (id_talla, id_complementog);
