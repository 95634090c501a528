-- The article list shows the articles on sale (cafeteria = 'S') a page at a time in
-- the order chosen; these keys let the server read just that page, in that order.
ALTER TABLE complementog
  ADD KEY IF NOT EXISTS complementog_venta_id (cafeteria, id_complementog),
  ADD KEY IF NOT EXISTS complementog_venta_nombre (cafeteria, complementog),
  ADD KEY IF NOT EXISTS complementog_venta_precio (cafeteria, precio),
  ADD KEY IF NOT EXISTS complementog_venta_pvp (cafeteria, pvp);
-- The list's filters by manufacturer, colour and size look the name up.
ALTER TABLE fabricante ADD KEY IF NOT EXISTS fabricante_nombre (nombre);
ALTER TABLE colores ADD KEY IF NOT EXISTS colores_nombre (nombre);
ALTER TABLE tallas ADD KEY IF NOT EXISTS tallas_nombre (nombre);
