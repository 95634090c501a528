-- Rows a new shop database needs before its first start.

-- Message texts shown by key, in Spanish and English.
INSERT INTO mensajes (id_idioma, nombre, texto) VALUES
  ('es', 'deseaborrar', '¿Desea borrar el registro seleccionado?'),
  ('en', 'deseaborrar', 'Do you want to delete the selected record?'),
  ('es', 'pregpost', 'Hay cambios sin guardar. ¿Desea cerrar de todos modos?'),
  ('en', 'pregpost', 'There are unsaved changes. Do you want to close anyway?'),
  ('es', 'guardarins', 'Guarde o cancele primero la reserva que está editando.'),
  ('en', 'guardarins', 'Save or cancel the reservation you are editing first.'),
  ('es', 'faltandatos', 'Faltan datos obligatorios. Complete los campos requeridos.'),
  ('en', 'faltandatos', 'Mandatory data is missing. Please fill in the required fields.'),
  ('es', 'errormov', 'No se ha podido registrar el cobro de la factura. La factura sigue pendiente de pago.'),
  ('en', 'errormov', 'The invoice payment could not be recorded. The invoice remains unpaid.'),
  ('es', 'errorcajon', 'No se ha podido abrir el cajón. Revise la impresora, el puerto y el código del cajón.'),
  ('en', 'errorcajon', 'The cash drawer could not be opened. Check the drawer''s printer, port and code.'),
  ('es', 'prounica', 'Este código promocional es de un solo uso y ya ha sido utilizado.'),
  ('en', 'prounica', 'This promo code can be used only once and has already been used.'),
  ('es', 'noelimfpago', 'Esta forma de pago la utiliza el programa y no se puede eliminar.'),
  ('en', 'noelimfpago', 'This payment method is used by the program and cannot be deleted.'),
  ('es', 'nocajatrabajo', 'Este equipo no tiene ningún punto de venta asignado. Vincule uno en Puntos de Venta.'),
  ('en', 'nocajatrabajo', 'No till is linked to this workstation. Link one in Points of Sale.'),
  ('es', 'habincorrecta', 'No hay ningún huésped alojado en esa habitación.'),
  ('en', 'habincorrecta', 'There is no guest staying in that room.'),
  ('es', 'extcorrecta', 'La extracción se ha registrado correctamente.'),
  ('en', 'extcorrecta', 'The withdrawal has been recorded.'),
  ('es', 'extincorrecta', 'No se ha podido registrar la extracción.'),
  ('en', 'extincorrecta', 'The withdrawal could not be recorded.'),
  ('es', 'facthotel', 'Esta factura procede del hotel y no se puede imprimir ni enviar desde aquí.'),
  ('en', 'facthotel', 'This invoice comes from the hotel and cannot be printed or sent from here.'),
  ('es', 'almacenvalido', 'Este equipo no tiene un almacén válido asignado. Revise el almacén en la configuración.'),
  ('en', 'almacenvalido', 'This workstation has no valid warehouse. Check the warehouse in the settings.');

-- The interface languages.
INSERT INTO idioma (id_idioma, idioma) VALUES
  ('es', 'Español'),
  ('en', 'English');

-- One template row for every document the program prints. Paths are relative
-- to the program folder; another language looks in its own folder first.
INSERT INTO reports (orden, descripcion, mascara, clave, impresora, copias, impresora2) VALUES
  (1, 'Ticket', 'Listados\\Tiquet.fr3', 'Tiquet', 'Default', 1, 'None'),
  (1, 'Albarán', 'Listados\\Albaran.fr3', 'Albaran', 'Default', 1, 'None'),
  (1, 'Ticket de cocina', 'Listados\\TiquetCocina.fr3', 'TiquetCocina', 'Default', 1, 'None'),
  (1, 'Cargo a habitación', 'Listados\\TiquetHabi.fr3', 'TiquetHabi', 'Default', 1, 'None'),
  (1, 'Factura', 'Listados\\Factura.fr3', 'Factura', 'Default', 1, 'None'),
  (1, 'Listado de facturas', 'Listados\\BusquedaFactura.fr3', 'BusquedaFactura', 'Default', 1, 'None'),
  (1, 'Listado de tickets', 'Listados\\BusquedaTiquet.fr3', 'BusquedaTiquet', 'Default', 1, 'None'),
  (1, 'Informe de cierre de caja', 'Listados\\InformeCaja.fr3', 'InformeCaja', 'Default', 1, 'None'),
  (1, 'Informe Z', 'Listados\\zreport.fr3', 'zreport', 'Default', 1, 'None'),
  (1, 'Etiquetas de código de barras', 'Listados\\CodBarras.fr3', 'CodBarras', 'Default', 1, 'None'),
  (0, 'Bitcoin', 'Listados\\bitcoin.fr3', 'bitcoinpay', 'Default', 1, 'None');

-- Cash: the tender, the till sessions and the cash totals look for it.
INSERT INTO modo_pago (id_modo_pago, modo_pago, activo, defecto) VALUES
  ('1', 'Contado', 'Y', 'Y');

-- The pseudo-table of sales without a table.
INSERT INTO mesa (num_mesa, num_comensales, disponible, descripcion) VALUES
  ('00', '0', 'S', 'Default');

-- The default invoice and ticket series.
INSERT INTO serie (id_serie, serie) VALUES
  ('01', 'F');

-- A customer cannot be saved without a document type and a customer type.
INSERT INTO tipo_doc (id_tipo_doc, tipo_doc) VALUES
  ('1', 'DNI'),
  ('2', 'NIE'),
  ('3', 'Pasaporte'),
  ('4', 'CIF');

INSERT INTO tipo_cliente (id_tipo_cliente, tipo_cliente) VALUES
  ('01', 'General');

-- Half-hour slots of the reservation planner, all bookable until the shop sets
-- its hours.
INSERT INTO hora (hora, visible, posicion) VALUES
  ('00:00:00', 'Y', 1),
  ('00:30:00', 'Y', 2),
  ('01:00:00', 'Y', 3),
  ('01:30:00', 'Y', 4),
  ('02:00:00', 'Y', 5),
  ('02:30:00', 'Y', 6),
  ('03:00:00', 'Y', 7),
  ('03:30:00', 'Y', 8),
  ('04:00:00', 'Y', 9),
  ('04:30:00', 'Y', 10),
  ('05:00:00', 'Y', 11),
  ('05:30:00', 'Y', 12),
  ('06:00:00', 'Y', 13),
  ('06:30:00', 'Y', 14),
  ('07:00:00', 'Y', 15),
  ('07:30:00', 'Y', 16),
  ('08:00:00', 'Y', 17),
  ('08:30:00', 'Y', 18),
  ('09:00:00', 'Y', 19),
  ('09:30:00', 'Y', 20),
  ('10:00:00', 'Y', 21),
  ('10:30:00', 'Y', 22),
  ('11:00:00', 'Y', 23),
  ('11:30:00', 'Y', 24),
  ('12:00:00', 'Y', 25),
  ('12:30:00', 'Y', 26),
  ('13:00:00', 'Y', 27),
  ('13:30:00', 'Y', 28),
  ('14:00:00', 'Y', 29),
  ('14:30:00', 'Y', 30),
  ('15:00:00', 'Y', 31),
  ('15:30:00', 'Y', 32),
  ('16:00:00', 'Y', 33),
  ('16:30:00', 'Y', 34),
  ('17:00:00', 'Y', 35),
  ('17:30:00', 'Y', 36),
  ('18:00:00', 'Y', 37),
  ('18:30:00', 'Y', 38),
  ('19:00:00', 'Y', 39),
  ('19:30:00', 'Y', 40),
  ('20:00:00', 'Y', 41),
  ('20:30:00', 'Y', 42),
  ('21:00:00', 'Y', 43),
  ('21:30:00', 'Y', 44),
  ('22:00:00', 'Y', 45),
  ('22:30:00', 'Y', 46),
  ('23:00:00', 'Y', 47),
  ('23:30:00', 'Y', 48);
