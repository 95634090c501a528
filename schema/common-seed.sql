-- Rows a new common database needs before its first start: the installation's
-- company "001" and its centre "01", which every new shop row takes as its own.

INSERT INTO tipo_centro (id_tipo_centro, tipo_centro) VALUES
  ('01', 'Comercio');

-- The currency text is the euro sign, placed after the amount; the date and
-- time formats are rewritten from the workstation at every start.
INSERT INTO empresa (id_empresa, nif, razon_social, direccion, nomavgiva, defectoavgiva, nomimpuesto2, defectoimpuesto2, moneda, posmoneda) VALUES
  ('001', '', 'Mi Empresa', '', 'IVA', 21, 'Impuesto 2', 0, '€', '1');

INSERT INTO centro (id_empresa, id_centro, id_tipo_centro, centro, id_contabilidad, BaseDatos, host, uso_fantasmas, serie_factura) VALUES
  ('001', '01', '01', 'Tienda principal', '01', 'zeltahotel', '127.0.0.1', 'N', 'F');
