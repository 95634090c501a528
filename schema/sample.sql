-- A small sample catalogue for a new shop: four families, thirteen articles with
-- their prices and VAT, one till, one warehouse holding stock of every article, a
-- card payment method beside the cash one of the seed rows, and one employee.
-- Keys follow the program's numbering: families of 4 digits, articles of 5,
-- warehouses of 2; bar codes are family and article ids joined, as "Auto" makes them.

-- Families; colours are written as the family window writes them ("$00" + blue, green, red).
INSERT INTO tipo_comg (id_tipo_comg, tipo_comg, destino, cafeteria, color, sort_order, padre, visibleen, friendly, sinc) VALUES
  ('0001', 'Bebidas', '', 'S', '$00FFE0C0', 1, NULL, '0', 'bebidas', 'N'),
  ('0002', 'Cafés e infusiones', '', 'S', '$0080B0D0', 2, NULL, '0', 'cafes-e-infusiones', 'N'),
  ('0003', 'Comida', '', 'S', '$0090EE90', 3, NULL, '0', 'comida', 'N'),
  ('0004', 'Postres', '', 'S', '$00C0C0FF', 4, NULL, '0', 'postres', 'N');

-- Articles; precio is the net price, pvp the price with VAT that the button shows.
INSERT INTO complementog (id_empresa, id_centro, id_tipo_comg, id_complementog, complementog, precio, Precio_Coste, cafeteria, pvp, ivainc, venta, compra, inventario, avgiva, destino, codbarras, cant_pack, cant_caja, precio_pack, precio_caja, precio_compra, cocina, favorito, sort_order, autoadd, permitircambioprecio, solicitaopciones, friendly, date_mod, date_sinc, impuesto2, bloque_cocina) VALUES
  ('001', '01', '0001', '00001', 'Agua mineral 50 cl', 1.363636, 0, 'S', 1.50, 'N', 'S', 'S', 'S', 10, '', '000100001', '0', '0', 0, 0, 0.35, 'N', 'Y', 1, 'N', 'N', 'N', 'agua-mineral-50-cl', NOW(), NOW() - INTERVAL 1 DAY, 0, 0),
  ('001', '01', '0001', '00002', 'Refresco de cola', 2.0, 0, 'S', 2.20, 'N', 'S', 'S', 'S', 10, '', '000100002', '0', '0', 0, 0, 0.60, 'N', 'Y', 2, 'N', 'N', 'N', 'refresco-de-cola', NOW(), NOW() - INTERVAL 1 DAY, 0, 0),
  ('001', '01', '0001', '00003', 'Cerveza (caña)', 1.818182, 0, 'S', 2.00, 'N', 'S', 'S', 'S', 10, '', '000100003', '0', '0', 0, 0, 0.55, 'N', 'Y', 3, 'N', 'N', 'N', 'cerveza-cana', NOW(), NOW() - INTERVAL 1 DAY, 0, 0),
  ('001', '01', '0001', '00004', 'Zumo de naranja natural', 2.545455, 0, 'S', 2.80, 'N', 'S', 'S', 'S', 10, '', '000100004', '0', '0', 0, 0, 0.80, 'N', 'N', 4, 'N', 'N', 'N', 'zumo-de-naranja-natural', NOW(), NOW() - INTERVAL 1 DAY, 0, 0),
  ('001', '01', '0001', '00005', 'Vino tinto (botella)', 9.917355, 0, 'S', 12.00, 'N', 'S', 'S', 'S', 21, '', '000100005', '0', '0', 0, 0, 5.50, 'N', 'N', 5, 'N', 'N', 'N', 'vino-tinto-botella', NOW(), NOW() - INTERVAL 1 DAY, 0, 0),
  ('001', '01', '0002', '00006', 'Café solo', 1.181818, 0, 'S', 1.30, 'N', 'S', 'S', 'S', 10, '', '000200006', '0', '0', 0, 0, 0.20, 'N', 'Y', 1, 'N', 'N', 'N', 'cafe-solo', NOW(), NOW() - INTERVAL 1 DAY, 0, 0),
  ('001', '01', '0002', '00007', 'Café con leche', 1.454545, 0, 'S', 1.60, 'N', 'S', 'S', 'S', 10, '', '000200007', '0', '0', 0, 0, 0.30, 'N', 'Y', 2, 'N', 'N', 'N', 'cafe-con-leche', NOW(), NOW() - INTERVAL 1 DAY, 0, 0),
  ('001', '01', '0002', '00008', 'Té o infusión', 1.363636, 0, 'S', 1.50, 'N', 'S', 'S', 'S', 10, '', '000200008', '0', '0', 0, 0, 0.25, 'N', 'N', 3, 'N', 'N', 'N', 'te-o-infusion', NOW(), NOW() - INTERVAL 1 DAY, 0, 0),
  ('001', '01', '0003', '00009', 'Bocadillo de jamón', 4.090909, 0, 'S', 4.50, 'N', 'S', 'S', 'S', 10, '', '000300009', '0', '0', 0, 0, 1.60, 'Y', 'N', 1, 'N', 'N', 'N', 'bocadillo-de-jamon', NOW(), NOW() - INTERVAL 1 DAY, 0, 0),
  ('001', '01', '0003', '00010', 'Tostada con tomate', 2.272727, 0, 'S', 2.50, 'N', 'S', 'S', 'S', 10, '', '000300010', '0', '0', 0, 0, 0.70, 'Y', 'N', 2, 'N', 'N', 'N', 'tostada-con-tomate', NOW(), NOW() - INTERVAL 1 DAY, 0, 0),
  ('001', '01', '0003', '00011', 'Ensalada mixta', 6.818182, 0, 'S', 7.50, 'N', 'S', 'S', 'S', 10, '', '000300011', '0', '0', 0, 0, 2.40, 'Y', 'N', 3, 'N', 'N', 'N', 'ensalada-mixta', NOW(), NOW() - INTERVAL 1 DAY, 0, 0),
  ('001', '01', '0004', '00012', 'Tarta de queso', 3.636364, 0, 'S', 4.00, 'N', 'S', 'S', 'S', 10, '', '000400012', '0', '0', 0, 0, 1.20, 'Y', 'N', 1, 'N', 'N', 'N', 'tarta-de-queso', NOW(), NOW() - INTERVAL 1 DAY, 0, 0),
  ('001', '01', '0004', '00013', 'Helado (dos bolas)', 2.727273, 0, 'S', 3.00, 'N', 'S', 'S', 'S', 10, '', '000400013', '0', '0', 0, 0, 0.90, 'N', 'N', 2, 'N', 'N', 'N', 'helado-dos-bolas', NOW(), NOW() - INTERVAL 1 DAY, 0, 0);

-- The till this workstation links to at its first start.
INSERT INTO cajas (id_caja, nombre, descripcion) VALUES
  (1, 'Caja 1', 'Caja principal');

-- The warehouse this workstation links to at its first start.
INSERT INTO almacen (id_empresa, id_almacen, nom_almacen, stock_real) VALUES
  ('001', '01', 'Almacén principal', 'Y');

-- A stock row for every article in the warehouse, as the article window keeps them.
INSERT INTO almacen_complementg (id_centro, id_empresa, id_almacen, id_tipo_comg, id_complementog, cantidad, precio_ponderado, precio_ultima, variacion, stock_minimo, complementog, nom_almacen)
  SELECT c.id_centro, c.id_empresa, a.id_almacen, c.id_tipo_comg, c.id_complementog, 100, c.precio_compra, c.precio_compra, 0, 5, c.complementog, a.nom_almacen
  FROM complementog c CROSS JOIN almacen a;

-- Card payments, offered at the tender beside cash.
INSERT INTO modo_pago (id_modo_pago, modo_pago, activo, defecto) VALUES
  ('2', 'Tarjeta', 'Y', 'N');

-- One active employee with every terminal privilege and no access code yet.
INSERT INTO camareros (id_camarero, nombre, activo, invitacion, modtiquet, cancelartiquet, preciomanual, abrircajon, borrarlinea, modtraspreticket, finrotura, fininvitacion, finautoconsumo, finotros, dividirventa, eliminarimpuestos, aparcarticket, cambiartarifa, recuperarpendientes, anulartickets, anularfacturas, configurarventas, finalizarventas, preticket, recuperadeotros, verpreciocompra, puedeimprimircierre, cambiastock) VALUES
  (1, 'Encargado', 'S', 'Y', 'Y', 'Y', 'Y', 'Y', 'S', 'S', 'S', 'S', 'S', 'S', 'S', 'S', 'S', 'S', 'S', 'S', 'S', 'S', 'Y', 'Y', 'Y', 'Y', 'Y', 'Y');
