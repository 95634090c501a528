-- A numbered Z looks for the payments of tickets and invoices in no Z. The till's other
-- movements (openings, closings, cash in and out) are in no Z for good, and grow with the
-- years: this key finds a document's payments among them from the key alone. It starts
-- with z, so it also serves what the key on z alone served.
ALTER TABLE pagoscobros ADD KEY IF NOT EXISTS pagoscobros_z_documento (z, id_tiquet, id_factura, serie_fac);
ALTER TABLE pagoscobros DROP KEY IF EXISTS pagoscobros_z;
