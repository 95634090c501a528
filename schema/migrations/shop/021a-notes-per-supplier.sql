-- A delivery note is numbered by its supplier, so two suppliers may both send a
-- note "1": the note is identified by its number and its supplier.
ALTER TABLE albaran DROP PRIMARY KEY, ADD PRIMARY KEY (id_albaran, id_proveedor);
-- Each line gets an id of its own, so that storing or taking back one line's
-- stock marks that line alone; lines are found by their note and supplier.
ALTER TABLE alb_comg ADD COLUMN IF NOT EXISTS id_linea INT NOT NULL AUTO_INCREMENT UNIQUE,
  ADD KEY IF NOT EXISTS alb_comg_albaran_proveedor (id_albaran, id_proveedor);
-- A supplier invoice row gets an id, so that saving or deleting one invoice
-- never touches another of the same number and supplier.
ALTER TABLE pfactura ADD COLUMN IF NOT EXISTS id_pfactura INT NOT NULL AUTO_INCREMENT UNIQUE;
