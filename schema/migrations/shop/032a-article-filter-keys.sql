-- The article list's filters by bar code and by manufacturer read these keys
-- instead of every article: the bar codes of the articles on sale are read from the
-- key alone, and a manufacturer's articles are found by their key in the id's order.
ALTER TABLE complementog
  ADD KEY IF NOT EXISTS complementog_venta_codbarras (cafeteria, codbarras),
  ADD KEY IF NOT EXISTS complementog_venta_fabricante (cafeteria, id_fabricante, id_complementog);
