-- Shop database: every business record of the point of sale.
-- Conventions of this file:
-- - Columns keep the order in which the program reads and writes them; several
--   statements copy rows by position (archives, article copies, warehouse seeding,
--   deleted lines), so never insert a column in the middle of a table.
-- - Mandatory columns are NOT NULL with a neutral default ('' or 0), so that an
--   insert that leaves one of them out is not refused in strict mode. Key columns
--   have no default: a row without its key must be refused.
-- - Mandatory dates are nullable instead: a date that a grid reads as empty is
--   written back as NULL, and a NOT NULL date would then refuse the whole row.
-- - Tables whose text key is numbered "highest plus one" carry, after all their
--   columns, a generated column holding the key's numeric value (NULL when the
--   key is not a plain number), indexed, so the next number comes from the index
--   instead of a scan. The program never writes these columns.
-- - The key rules declared here make the server refuse a second row with the same
--   number; the writers take the next number and try again.

-- One row per sale, from the moment the sales screen opens it until it is closed,
-- parked, cancelled or archived.
CREATE TABLE ventadirecta (
  id_tiquet INT NULL,
  id_venta INT NOT NULL,
  id_camarero INT NOT NULL DEFAULT 0,
  observaciones VARCHAR(249) NULL,
  fecha_venta DATE NULL,
  cerrada VARCHAR(1) NULL,
-- "00" is the pseudo-table of sales without a table
  num_mesa VARCHAR(3) NOT NULL DEFAULT '00',
  tv DOUBLE NULL,
  dni VARCHAR(50) NULL,
  id_caja INT NULL,
  alias VARCHAR(200) NULL,
  tarifa VARCHAR(250) NULL,
  serie VARCHAR(5) NOT NULL DEFAULT '',
  id_empresa VARCHAR(3) NOT NULL DEFAULT '',
  id_centro VARCHAR(2) NOT NULL DEFAULT '',
  id_entidad VARCHAR(3) NULL,
  iva INT NOT NULL DEFAULT 0,
  bi DOUBLE NULL,
  ci DOUBLE NULL,
  id_modo_pago VARCHAR(2) NULL,
  modo_pago VARCHAR(25) NULL,
  pagadocliente DOUBLE NULL,
  codbarras_promocion VARCHAR(255) NULL,
  id_pretiquet INT NULL,
  imppretiquet VARCHAR(1) NULL,
  hora TIME NULL,
  comensales INT NULL,
  turno INT NULL,
  PRIMARY KEY (id_venta),
  KEY ventadirecta_ticket (serie, id_tiquet),
  KEY ventadirecta_estado (cerrada, num_mesa),
  KEY ventadirecta_fecha (fecha_venta),
  KEY ventadirecta_caja (id_caja, fecha_venta),
  KEY ventadirecta_dni (dni),
  -- the kitchen's next turn number is read from here at every kitchen ticket
  KEY ventadirecta_turno (turno)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- One row per article line of a sale; also carries the invoice and Z links of the line.
CREATE TABLE ventadir_comg (
  id_complementog VARCHAR(5) NOT NULL DEFAULT '',
  id_venta INT NOT NULL,
  cantidad DOUBLE NOT NULL DEFAULT 0,
  id_tipo_comg VARCHAR(4) NOT NULL DEFAULT '',
  id_empresa VARCHAR(3) NOT NULL DEFAULT '',
  id_linea INT NOT NULL,
  id_centro VARCHAR(2) NOT NULL DEFAULT '',
  pvptiquet DOUBLE NULL,
  id_factura INT NULL,
-- widened from 1 to 5, the width of factura.serie: the line must hold the
-- series of the invoice it belongs to, or the invoice finds no lines
  serie VARCHAR(5) NULL,
  precio DOUBLE NULL,
  descuento DOUBLE NOT NULL DEFAULT 0,
  destino VARCHAR(1) NULL,
  id_almacen VARCHAR(2) NULL,
  observaciones VARCHAR(250) NULL,
  nota VARCHAR(200) NULL,
  complementog VARCHAR(200) NULL,
  avgiva DOUBLE NULL,
  cocina DOUBLE NULL,
  impuesto2 DOUBLE NULL,
  total DOUBLE NULL,
  variacion INT NULL,
  bloque_cocina INT NULL,
  precio_compra DOUBLE NULL,
  id_tiquet INT NULL,
  servido_cocina DOUBLE NULL,
  color TEXT NULL,
  z INT NULL,
-- line numbers count within their sale
  PRIMARY KEY (id_venta, id_linea),
  KEY ventadir_comg_factura (id_factura, serie),
  KEY ventadir_comg_z (z),
  KEY ventadir_comg_articulo (id_complementog)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Copies of lines deleted from an open sale, column for column like ventadir_comg
-- (rows arrive by "insert ... select *"). No unique key: a line number freed by a
-- deletion is given again, and that line may be deleted in its turn.
CREATE TABLE lineaseliminadas (
  id_complementog VARCHAR(5) NOT NULL DEFAULT '',
  id_venta INT NOT NULL DEFAULT 0,
  cantidad DOUBLE NOT NULL DEFAULT 0,
  id_tipo_comg VARCHAR(4) NOT NULL DEFAULT '',
  id_empresa VARCHAR(3) NOT NULL DEFAULT '',
  id_linea INT NOT NULL DEFAULT 0,
  id_centro VARCHAR(2) NOT NULL DEFAULT '',
  pvptiquet DOUBLE NULL,
  id_factura INT NULL,
-- as wide as ventadir_comg.serie, whose rows are copied here
  serie VARCHAR(5) NULL,
  precio DOUBLE NULL,
  descuento DOUBLE NOT NULL DEFAULT 0,
  destino VARCHAR(1) NULL,
  id_almacen VARCHAR(2) NULL,
  observaciones VARCHAR(250) NULL,
  nota VARCHAR(200) NULL,
  complementog VARCHAR(200) NULL,
  avgiva DOUBLE NULL,
  cocina DOUBLE NULL,
  impuesto2 DOUBLE NULL,
  total DOUBLE NULL,
  variacion INT NULL,
  bloque_cocina INT NULL,
  precio_compra DOUBLE NULL,
  id_tiquet INT NULL,
  servido_cocina DOUBLE NULL,
  color TEXT NULL,
  z INT NULL,
  KEY lineaseliminadas_linea (id_venta, id_linea)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- One row per sale closed as a ticket, numbered per series.
CREATE TABLE tiquet (
  serie VARCHAR(5) NOT NULL,
  id_tiquet INT NOT NULL,
  id_empresa VARCHAR(3) NOT NULL DEFAULT '',
  id_centro VARCHAR(2) NOT NULL DEFAULT '',
  observaciones VARCHAR(249) NULL,
  fecha_tiquet DATE NULL,
  iva INT NOT NULL DEFAULT 0,
  bi DOUBLE NULL,
  ci DOUBLE NULL,
  tt DOUBLE NULL,
  total DOUBLE NULL,
  fechasistema DATE NULL,
  horatiquet TIME NULL,
  id_caja INT NULL,
  dto INT NULL,
  id_modo_pago VARCHAR(2) NULL,
  id_apcajas INT NULL,
  dni VARCHAR(15) NULL,
  PRIMARY KEY (serie, id_tiquet),
  KEY tiquet_fecha (fecha_tiquet),
  KEY tiquet_dni (dni),
  KEY tiquet_sesion (id_apcajas)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Pre-ticket header; kept for older data, written by no window.
CREATE TABLE pretiquet (
  serie VARCHAR(1) NULL,
  id_pretiquet INT NOT NULL DEFAULT 0,
  id_empresa VARCHAR(3) NOT NULL DEFAULT '',
  id_centro VARCHAR(2) NOT NULL DEFAULT '',
  observaciones VARCHAR(249) NULL,
  fecha_pretiquet DATE NULL,
  iva INT NULL,
  bi DOUBLE NULL,
  ci DOUBLE NULL,
  tt DOUBLE NULL,
  total DOUBLE NULL,
  fechasistema DATE NULL,
  horapretiquet TIME NULL,
  id_caja INT NULL,
  dto INT NULL,
  id_modo_pago VARCHAR(2) NULL,
  KEY pretiquet_numero (id_pretiquet)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Cash movements of the tills with each till's running balance.
CREATE TABLE pagoscobros (
  id_pagoscobros INT NOT NULL,
  id_camarero VARCHAR(255) NULL,
  tipo VARCHAR(1) NULL,
  fecha DATE NULL,
  hora TIME NULL,
  descripcion VARCHAR(100) NULL,
  importe DOUBLE NULL,
  id_modo_pago VARCHAR(2) NULL,
  documento VARCHAR(10) NULL,
  Contabilizado VARCHAR(1) NULL,
  FechaConta DATE NULL,
  ctacontable VARCHAR(15) NULL,
  id_caja INT NULL,
  saldo DOUBLE NULL,
  fecha_real DATE NULL,
  id_gasto VARCHAR(3) NULL,
  id_proveedor VARCHAR(4) NULL,
  id_acreedor VARCHAR(4) NULL,
  nombreacreedor VARCHAR(100) NULL,
  nombreproveedor VARCHAR(100) NULL,
  nombregasto VARCHAR(100) NULL,
  id_factura INT NULL,
  id_tiquet INT NULL,
  id_apcajas INT NULL,
  tipo_doc VARCHAR(1) NULL,
  serie_fac VARCHAR(10) NULL,
  id_venta INT NULL,
  PRIMARY KEY (id_pagoscobros),
-- the last row of a till gives its balance
  KEY pagoscobros_caja (id_caja, id_pagoscobros),
  KEY pagoscobros_sesion (id_apcajas, id_pagoscobros),
  KEY pagoscobros_venta (id_venta),
  KEY pagoscobros_factura (id_factura, serie_fac),
  KEY pagoscobros_tiquet (id_tiquet, serie_fac),
  KEY pagoscobros_fecha (fecha)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- One row per opening of a till until its closing.
CREATE TABLE apcajas (
  id_caja INT NOT NULL DEFAULT 0,
  id_camarero VARCHAR(255) NOT NULL DEFAULT '',
  fecha_apertura DATE NULL,
  hora_apertura TIME NOT NULL DEFAULT '00:00:00',
  cambio_inicial DOUBLE NOT NULL DEFAULT 0,
  fecha_cierre DATE NULL,
  hora_cierre TIME NULL,
  abierta VARCHAR(1) NOT NULL DEFAULT '',
  cambio_final DOUBLE NULL,
  cambio_finalreal DOUBLE NULL,
  id_apcajas INT NOT NULL,
  PRIMARY KEY (id_apcajas),
  KEY apcajas_caja (id_caja, abierta),
  KEY apcajas_cierre (fecha_cierre)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Tills (sales points); a workstation is linked to one by its name.
CREATE TABLE cajas (
  id_caja INT NOT NULL,
  nombre VARCHAR(255) NULL,
  descripcion VARCHAR(50) NULL,
  PRIMARY KEY (id_caja),
  KEY cajas_nombre (nombre)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Payment methods; "1" is cash.
CREATE TABLE modo_pago (
  id_modo_pago VARCHAR(2) NOT NULL,
  modo_pago VARCHAR(25) NULL,
  activo VARCHAR(1) NULL,
  defecto VARCHAR(1) NULL,
  id_modo_pago_n BIGINT UNSIGNED AS (IF(id_modo_pago REGEXP '^[0-9]{1,18}$', CAST(id_modo_pago AS UNSIGNED), NULL)) PERSISTENT,
  PRIMARY KEY (id_modo_pago),
  KEY modo_pago_n (id_modo_pago_n)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Invoice headers, numbered per series, with a copy of the customer's data.
CREATE TABLE factura (
  serie VARCHAR(5) NOT NULL,
  id_factura INT NOT NULL,
  id_empresa VARCHAR(3) NULL,
  id_centro VARCHAR(2) NULL,
-- widened from 9 to 15, the width of cliente.dni, whose automatic keys are up to 15 characters
  dni VARCHAR(15) NULL,
  id_entidad VARCHAR(3) NULL,
  observaciones VARCHAR(249) NULL,
  fecha_factura DATE NULL,
  iva INT NULL,
-- widened from 9 to 15 like dni: it holds a customer key too
  huesped VARCHAR(15) NULL,
  ec DOUBLE NULL,
  tp DOUBLE NULL,
  pagada VARCHAR(1) NULL,
  bi DOUBLE NULL,
  ci DOUBLE NULL,
  tf DOUBLE NULL,
  origen VARCHAR(1) NULL,
  id_modo_pago VARCHAR(255) NULL,
  rec INT NULL,
  anula INT NULL,
  hora TIME NULL,
  id_apcajas INT NULL,
  PRIMARY KEY (serie, id_factura),
  KEY factura_fecha (fecha_factura),
  KEY factura_dni (dni)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Series offered by the invoicing window.
CREATE TABLE serie (
  id_serie VARCHAR(2) NOT NULL,
  serie VARCHAR(200) NULL,
  PRIMARY KEY (id_serie)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Numbered Z reports.
CREATE TABLE zreport (
  id INT NOT NULL,
  fecha DATE NULL,
  hora TIME NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Quote header; kept for older data, written by no window.
CREATE TABLE presupuesto (
  id_presupuesto VARCHAR(15) NOT NULL DEFAULT '',
  fecha_presupuesto DATE NULL,
  total DOUBLE NULL,
  iva DOUBLE NULL,
  avgiva INT NULL,
  base_imponible DOUBLE NULL,
  observaciones LONGTEXT NULL,
-- widened from 9 to 15, the width of cliente.dni
  dni VARCHAR(15) NULL,
  especial VARCHAR(1) NULL,
  cuota_iva DOUBLE NULL,
  pagado VARCHAR(1) NULL,
  facturado VARCHAR(1) NULL,
  KEY presupuesto_id (id_presupuesto)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Quote lines; kept for older data, written by no window.
CREATE TABLE presu_comg (
  id_presupuesto VARCHAR(15) NULL,
  id_empresa VARCHAR(3) NULL,
  id_centro VARCHAR(2) NULL,
  id_tipo_comg VARCHAR(4) NULL,
  cantidad INT NULL,
  precio DOUBLE NULL,
  total DOUBLE NULL,
  id_complementog VARCHAR(5) NULL,
  observaciones LONGTEXT NULL,
  KEY presu_comg_presupuesto (id_presupuesto)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Customers, keyed by their identity-document number.
CREATE TABLE cliente (
  dni VARCHAR(15) NOT NULL,
  nombre VARCHAR(75) NULL,
  apellidos VARCHAR(150) NULL,
  direccion VARCHAR(249) NULL,
  id_tipo_cliente VARCHAR(2) NULL,
  id_tipo_doc VARCHAR(1) NULL,
  id_provincia VARCHAR(2) NULL,
  id_poblacion VARCHAR(6) NULL,
  cp VARCHAR(5) NULL,
  tf1 VARCHAR(255) NULL,
  tf2 VARCHAR(255) NULL,
  email1 VARCHAR(40) NULL,
  email2 VARCHAR(40) NULL,
  observaciones LONGTEXT NULL,
  poblacion VARCHAR(249) NULL,
  id_camarero INT NULL,
  id_pais VARCHAR(5) NULL,
  pais VARCHAR(200) NULL,
  provincia VARCHAR(200) NULL,
  fecha_nacimiento DATE NULL,
  apellido2 VARCHAR(200) NULL,
  contador INT NULL,
  contador2 VARCHAR(255) NULL,
  sujetoimp2 VARCHAR(1) NULL,
  fecha_expedicion DATE NULL,
  sexo VARCHAR(1) NULL,
  boletin VARCHAR(1) NULL,
  PRIMARY KEY (dni),
  KEY cliente_nombre (nombre),
  KEY cliente_apellidos (apellidos)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Customer types with their price list.
CREATE TABLE tipo_cliente (
  id_tipo_cliente VARCHAR(2) NOT NULL,
  tipo_cliente VARCHAR(50) NULL,
  id_tarifa VARCHAR(4) NULL,
  id_tipo_cliente_n BIGINT UNSIGNED AS (IF(id_tipo_cliente REGEXP '^[0-9]{1,18}$', CAST(id_tipo_cliente AS UNSIGNED), NULL)) PERSISTENT,
  PRIMARY KEY (id_tipo_cliente),
  KEY tipo_cliente_n (id_tipo_cliente_n),
  KEY tipo_cliente_tarifa (id_tarifa)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Employees with their access code (a digest) and terminal privileges.
CREATE TABLE camareros (
  id_camarero INT NOT NULL,
  nombre VARCHAR(40) NULL,
  foto LONGBLOB NULL,
  clavecamarero VARCHAR(255) NULL,
  activo VARCHAR(1) NULL,
  invitacion VARCHAR(1) NULL,
  modtiquet VARCHAR(1) NULL,
  cancelartiquet VARCHAR(1) NULL,
  preciomanual VARCHAR(1) NULL,
  abrircajon VARCHAR(1) NULL,
  borrarlinea VARCHAR(1) NULL,
  modtraspreticket VARCHAR(1) NULL,
  finrotura VARCHAR(1) NULL,
  fininvitacion VARCHAR(1) NULL,
  finautoconsumo VARCHAR(1) NULL,
  finotros VARCHAR(1) NULL,
  dividirventa VARCHAR(1) NULL,
  eliminarimpuestos VARCHAR(1) NULL,
  aparcarticket VARCHAR(1) NULL,
  cambiartarifa VARCHAR(1) NULL,
  recuperarpendientes VARCHAR(1) NULL,
  anulartickets VARCHAR(1) NULL,
  anularfacturas VARCHAR(1) NULL,
  configurarventas VARCHAR(1) NULL,
  finalizarventas VARCHAR(1) NULL,
  preticket VARCHAR(1) NULL,
  recuperadeotros VARCHAR(1) NULL,
  verpreciocompra VARCHAR(1) NULL,
  puedeimprimircierre VARCHAR(1) NULL,
  cambiastock VARCHAR(1) NULL,
  PRIMARY KEY (id_camarero),
-- not unique: employees without a code all share the empty value; the
-- duplicate check of the employee window keeps real codes apart
  KEY camareros_clave (clavecamarero)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Main-menu buttons denied to an employee.
CREATE TABLE camarero_priv (
  id_camarero INT NULL,
  priv VARCHAR(2) NULL,
  KEY camarero_priv_camarero (id_camarero)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Working-day row, rewritten at every start (the start inserts it when missing).
-- The generated column holds the same value on every row, so the server keeps the
-- table at one row even when two workstations start on an empty table at once.
CREATE TABLE dia (
  dia DATE NULL,
  id VARCHAR(1) NULL,
  hotel VARCHAR(1) NULL,
  comercio VARCHAR(1) NULL,
  version VARCHAR(200) NULL,
  one_row TINYINT AS (1) PERSISTENT,
  UNIQUE KEY dia_one_row (one_row)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Drawer-opening record; kept for older data, written by no window.
CREATE TABLE registrocajon (
  fechasistema DATE NULL,
  horasistema TIME NULL,
  fechatrabajo DATE NULL,
  id_camarero INT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Identity-document types of customers.
CREATE TABLE tipo_doc (
  id_tipo_doc VARCHAR(1) NOT NULL,
  tipo_doc VARCHAR(10) NULL,
  PRIMARY KEY (id_tipo_doc)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Articles: the catalogue record every part of the program uses.
CREATE TABLE complementog (
  id_empresa VARCHAR(3) NOT NULL,
  id_centro VARCHAR(2) NOT NULL,
  id_tipo_comg VARCHAR(4) NOT NULL DEFAULT '',
  id_complementog VARCHAR(5) NOT NULL,
  complementog VARCHAR(100) NULL,
  precio DOUBLE NOT NULL DEFAULT 0,
-- no window writes it; the cost in use is precio_compra
  Precio_Coste DOUBLE NOT NULL DEFAULT 0,
  cafeteria VARCHAR(1) NOT NULL DEFAULT '',
  pvp DOUBLE NULL,
  ivainc VARCHAR(1) NULL,
  venta VARCHAR(1) NULL,
  compra VARCHAR(1) NULL,
  inventario VARCHAR(1) NULL,
  avgiva DOUBLE NOT NULL DEFAULT 0,
  imagen LONGBLOB NULL,
-- no window writes it
  destino VARCHAR(6) NOT NULL DEFAULT '',
  codbarras VARCHAR(255) NULL,
  ctacontable VARCHAR(7) NULL,
  variacion INT NULL,
  desc_variacion VARCHAR(100) NULL,
  cantidad DOUBLE NULL,
  idinterno VARCHAR(255) NULL,
  unidad VARCHAR(30) NULL,
  sujetoarecequi VARCHAR(1) NULL,
  sujetoaretenciones VARCHAR(1) NULL,
  tipo_comg_depende VARCHAR(4) NULL,
  complementog_depende VARCHAR(5) NULL,
  id_talla VARCHAR(4) NULL,
  id_color VARCHAR(4) NULL,
  descatalogado VARCHAR(1) NULL,
  visible_escaparate VARCHAR(1) NULL,
  visible_web VARCHAR(1) NULL,
  subido_web VARCHAR(1) NULL,
  novedad VARCHAR(1) NULL,
  oferta VARCHAR(1) NULL,
  precio_pack DOUBLE NULL,
  precio_caja DOUBLE NULL,
  cant_pack VARCHAR(5) NULL,
  cant_caja VARCHAR(5) NULL,
  precio_compra DOUBLE NULL,
  precio_compra_pack DOUBLE NULL,
  precio_compra_caja DOUBLE NULL,
  cocina VARCHAR(1) NULL,
  observaciones LONGTEXT NULL,
  favorito VARCHAR(1) NULL,
  impresora VARCHAR(200) NULL,
  sort_order INT NULL,
  autoadd VARCHAR(1) NULL,
  permitircambioprecio VARCHAR(1) NULL,
  solicitaopciones VARCHAR(1) NULL,
  tipo_combinado VARCHAR(1) NULL,
  opcion_combinado VARCHAR(1) NULL,
  descripcion LONGTEXT NULL,
  id_fabricante VARCHAR(10) NULL,
  friendly VARCHAR(200) NULL,
  html LONGTEXT NULL,
  date_mod DATETIME NULL,
  date_sinc DATETIME NULL,
  sincopencart VARCHAR(1) NULL,
  alias VARCHAR(100) NULL,
  panelcocina INT NULL,
  peso DOUBLE NULL,
  pvr DOUBLE NULL,
  impuesto2 DOUBLE NULL,
  sinchtml VARCHAR(1) NULL,
  impresora2 VARCHAR(200) NULL,
  bloque_cocina INT NULL,
  fifo VARCHAR(1) NULL,
  id_complementog_n BIGINT UNSIGNED AS (IF(id_complementog REGEXP '^[0-9]{1,18}$', CAST(id_complementog AS UNSIGNED), NULL)) PERSISTENT,
-- article numbers count per company and centre
  PRIMARY KEY (id_empresa, id_centro, id_complementog),
  KEY complementog_id (id_complementog),
  KEY complementog_n (id_empresa, id_centro, id_complementog_n),
-- the combination generator numbers over all articles
  KEY complementog_n_todos (id_complementog_n),
  KEY complementog_familia (id_tipo_comg),
  KEY complementog_codbarras (codbarras),
  KEY complementog_idinterno (idinterno),
  -- the sales screen opens on the favourites page
  KEY complementog_favorito (favorito)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Families of articles, a tree through padre.
CREATE TABLE tipo_comg (
  id_tipo_comg VARCHAR(4) NOT NULL,
  tipo_comg VARCHAR(250) NOT NULL DEFAULT '',
  imagen LONGBLOB NULL,
  destino VARCHAR(6) NOT NULL DEFAULT '',
  cafeteria VARCHAR(1) NULL,
  color VARCHAR(255) NULL,
  sort_order INT NULL,
  padre VARCHAR(4) NULL,
  visibleen VARCHAR(1) NULL,
  html LONGTEXT NULL,
  friendly VARCHAR(250) NULL,
  sinc VARCHAR(1) NULL,
  alias VARCHAR(100) NULL,
  sincopencart VARCHAR(1) NULL,
  sinchtml VARCHAR(1) NULL,
  id_tipo_comg_n BIGINT UNSIGNED AS (IF(id_tipo_comg REGEXP '^[0-9]{1,18}$', CAST(id_tipo_comg AS UNSIGNED), NULL)) PERSISTENT,
  PRIMARY KEY (id_tipo_comg),
  KEY tipo_comg_n (id_tipo_comg_n),
  KEY tipo_comg_padre (padre)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Further families in which an article is shown. No extra columns: rows are
-- copied by position when an article is copied.
CREATE TABLE tipo_comg_comg (
  id_tipo_comg VARCHAR(4) NULL,
  id_complementog VARCHAR(5) NULL,
  KEY tipo_comg_comg_articulo (id_complementog),
  KEY tipo_comg_comg_familia (id_tipo_comg)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Variations of an article: size and colour, or lot and expiry.
CREATE TABLE variaciones (
-- numbered by the server: the variation window reads the number back after the insert
  id INT NOT NULL AUTO_INCREMENT,
  id_complementog VARCHAR(5) NULL,
  codbarras VARCHAR(50) NULL,
  tipo VARCHAR(1) NULL,
  caducidad DATE NULL,
  lote VARCHAR(50) NULL,
  id_color VARCHAR(4) NULL,
  id_talla VARCHAR(4) NULL,
  color VARCHAR(255) NULL,
  talla VARCHAR(255) NULL,
  PRIMARY KEY (id),
  KEY variaciones_articulo (id_complementog),
  KEY variaciones_codbarras (codbarras)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Components of a pack or of a generated combination article. No extra
-- columns: rows are copied by position when an article is copied.
CREATE TABLE pack (
  id_empresa VARCHAR(3) NULL,
  id_centro VARCHAR(2) NULL,
  id_tipo_comg VARCHAR(4) NULL,
  id_complementog VARCHAR(5) NULL,
  id_empresa1 VARCHAR(3) NULL,
  id_centro1 VARCHAR(2) NULL,
  id_tipo_comg1 VARCHAR(4) NULL,
  id_complementog1 VARCHAR(5) NULL,
  cantidad DOUBLE NULL,
  KEY pack_articulo (id_complementog),
  KEY pack_componente (id_complementog1)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Options of a combined article. No extra columns: rows are copied by position
-- when an article is copied.
CREATE TABLE combinados (
  id_empresa VARCHAR(3) NOT NULL DEFAULT '',
  id_centro VARCHAR(2) NOT NULL DEFAULT '',
  id_tipo_comg VARCHAR(4) NOT NULL DEFAULT '',
  id_complementog VARCHAR(5) NOT NULL DEFAULT '',
  id_empresa1 VARCHAR(3) NOT NULL DEFAULT '',
  id_centro1 VARCHAR(2) NOT NULL DEFAULT '',
  id_tipo_comg1 VARCHAR(4) NOT NULL DEFAULT '',
  id_complementog1 VARCHAR(5) NOT NULL DEFAULT '',
  pack_generado VARCHAR(5) NOT NULL DEFAULT '',
  precio DOUBLE NOT NULL DEFAULT 0,
  cocina VARCHAR(1) NULL,
  KEY combinados_articulo (id_complementog),
  KEY combinados_pareja (id_complementog1),
  KEY combinados_generado (pack_generado)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Price lists (rates).
CREATE TABLE tarifa (
  id_tarifa VARCHAR(4) NOT NULL,
  nombre VARCHAR(75) NULL,
  horacomienzo TIME NULL,
  autoreduce VARCHAR(1) NULL,
  id_tarifa_n BIGINT UNSIGNED AS (IF(id_tarifa REGEXP '^[0-9]{1,18}$', CAST(id_tarifa AS UNSIGNED), NULL)) PERSISTENT,
  PRIMARY KEY (id_tarifa),
  KEY tarifa_n (id_tarifa_n)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Price of an article in a price list: one row per rate and article.
CREATE TABLE comg_tarifa (
  id_tipo_comg VARCHAR(4) NULL,
  pvptarifa DOUBLE NULL,
  id_complementog VARCHAR(5) NULL,
  pvp DOUBLE NULL,
  activo INT NULL,
  id_tarifa VARCHAR(4) NULL,
  id_empresa VARCHAR(3) NULL,
  id_centro VARCHAR(3) NULL,
  UNIQUE KEY comg_tarifa_precio (id_tarifa, id_complementog),
  KEY comg_tarifa_articulo (id_complementog)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Discount coupons; the code is unique.
CREATE TABLE promociones (
  id_empresa VARCHAR(3) NOT NULL DEFAULT '',
  id_centro VARCHAR(2) NOT NULL DEFAULT '',
  codbarras VARCHAR(255) NOT NULL,
  nombre VARCHAR(200) NULL,
  fecha_inicio DATE NULL,
  fecha_fin DATE NULL,
  observaciones LONGTEXT NULL,
  ilimitado VARCHAR(1) NULL,
  utilizada VARCHAR(1) NULL,
  dto DOUBLE NULL,
  tipodto VARCHAR(1) NULL,
  UNIQUE KEY promociones_codigo (codbarras)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Colours of variations.
CREATE TABLE colores (
  id_color VARCHAR(4) NOT NULL,
  nombre VARCHAR(100) NULL,
  imagen LONGBLOB NULL,
  id_color_n BIGINT UNSIGNED AS (IF(id_color REGEXP '^[0-9]{1,18}$', CAST(id_color AS UNSIGNED), NULL)) PERSISTENT,
  PRIMARY KEY (id_color),
  KEY colores_n (id_color_n)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Sizes of variations.
CREATE TABLE tallas (
  id_talla VARCHAR(4) NOT NULL,
  nombre VARCHAR(100) NULL,
  id_talla_n BIGINT UNSIGNED AS (IF(id_talla REGEXP '^[0-9]{1,18}$', CAST(id_talla AS UNSIGNED), NULL)) PERSISTENT,
  PRIMARY KEY (id_talla),
  KEY tallas_n (id_talla_n)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Manufacturers and brands.
CREATE TABLE fabricante (
  id VARCHAR(10) NOT NULL,
  nombre VARCHAR(200) NULL,
  friendly VARCHAR(200) NULL,
  imagen LONGBLOB NULL,
  id_n BIGINT UNSIGNED AS (IF(id REGEXP '^[0-9]{1,18}$', CAST(id AS UNSIGNED), NULL)) PERSISTENT,
  PRIMARY KEY (id),
  KEY fabricante_n (id_n)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Main web-shop picture of an article. No extra columns: rows are copied by
-- position when an article is copied.
CREATE TABLE productoimg (
  id VARCHAR(5) NULL,
  imagen LONGBLOB NULL,
  extension VARCHAR(5) NULL,
  KEY productoimg_articulo (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Further pictures of an article (copied by position like productoimg).
CREATE TABLE productoimgs (
  id VARCHAR(3) NULL,
  imagen LONGBLOB NULL,
  id_complementog VARCHAR(5) NULL,
  extension VARCHAR(5) NULL,
  KEY productoimgs_articulo (id_complementog)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Button picture of an article (copied by position like productoimg).
CREATE TABLE complementogimg (
  id_complementog VARCHAR(5) NULL,
  imagen LONGBLOB NULL,
  KEY complementogimg_articulo (id_complementog)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Photos of an article, numbered per article.
CREATE TABLE foto_complementog (
  id_tipo_comg VARCHAR(4) NOT NULL,
  id_complementog VARCHAR(5) NOT NULL,
  id_foto VARCHAR(2) NOT NULL,
  foto LONGBLOB NULL,
  id_foto_n BIGINT UNSIGNED AS (IF(id_foto REGEXP '^[0-9]{1,18}$', CAST(id_foto AS UNSIGNED), NULL)) PERSISTENT,
  PRIMARY KEY (id_tipo_comg, id_complementog, id_foto),
  KEY foto_complementog_n (id_tipo_comg, id_complementog, id_foto_n)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Price history of an article.
CREATE TABLE historicoprecios (
  id_tipo_comg VARCHAR(4) NOT NULL DEFAULT '',
  id_complementog VARCHAR(5) NOT NULL DEFAULT '',
  fecha DATE NULL,
  precio DOUBLE NULL,
  KEY historicoprecios_articulo (id_tipo_comg, id_complementog, fecha)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Kitchen note texts.
CREATE TABLE notacocina (
  id_nota VARCHAR(4) NOT NULL,
  nota VARCHAR(200) NULL,
  tipo_nota VARCHAR(1) NULL,
  id_nota_n BIGINT UNSIGNED AS (IF(id_nota REGEXP '^[0-9]{1,18}$', CAST(id_nota AS UNSIGNED), NULL)) PERSISTENT,
  PRIMARY KEY (id_nota),
  KEY notacocina_n (id_nota_n)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Kitchen notes offered for an article (copied by position with the article).
CREATE TABLE pnotacocina (
  id_complementog VARCHAR(5) NULL,
  id_nota VARCHAR(255) NULL,
  KEY pnotacocina_articulo (id_complementog)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Printer entries with their drawer code.
CREATE TABLE impresoras (
  id_impresora VARCHAR(3) NOT NULL,
  nombre VARCHAR(60) NULL,
  secuencia VARCHAR(60) NULL,
  id_impresora_n BIGINT UNSIGNED AS (IF(id_impresora REGEXP '^[0-9]{1,18}$', CAST(id_impresora AS UNSIGNED), NULL)) PERSISTENT,
  PRIMARY KEY (id_impresora),
  KEY impresoras_n (id_impresora_n),
  KEY impresoras_nombre (nombre)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Warehouses.
CREATE TABLE almacen (
  id_empresa VARCHAR(3) NULL,
  id_almacen VARCHAR(2) NOT NULL,
  nom_almacen VARCHAR(200) NULL,
  ubicacion VARCHAR(200) NULL,
  observaciones VARCHAR(30) NULL,
  stock_real VARCHAR(1) NULL,
  id_almacen_n BIGINT UNSIGNED AS (IF(id_almacen REGEXP '^[0-9]{1,18}$', CAST(id_almacen AS UNSIGNED), NULL)) PERSISTENT,
  PRIMARY KEY (id_almacen),
  KEY almacen_n (id_almacen_n),
  KEY almacen_nombre (nom_almacen)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Stock of an article (and variation) in a warehouse: one row per company,
-- centre, warehouse, article and variation. No extra columns: a new warehouse is
-- seeded by copying rows by position.
CREATE TABLE almacen_complementg (
  id_centro VARCHAR(2) NOT NULL,
  id_empresa VARCHAR(3) NOT NULL,
  id_almacen VARCHAR(2) NOT NULL,
  id_tipo_comg VARCHAR(4) NOT NULL DEFAULT '',
  id_complementog VARCHAR(5) NOT NULL,
  cantidad DOUBLE NOT NULL DEFAULT 0,
  precio_ponderado DOUBLE NULL,
  precio_ultima DOUBLE NULL,
-- widened from 100 to 201: a size-and-colour variation writes its colour name
-- (100), "-" and its size name (100) here
  desc_variacion VARCHAR(201) NULL,
-- 0 for an article without variations; part of the row's key, so never empty
  variacion INT NOT NULL DEFAULT 0,
  stock_minimo DOUBLE NULL,
  complementog VARCHAR(100) NULL,
  nom_almacen VARCHAR(200) NULL,
  PRIMARY KEY (id_empresa, id_centro, id_almacen, id_complementog, variacion),
  KEY almacen_complementg_articulo (id_complementog, variacion),
  KEY almacen_complementg_almacen (id_almacen)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Stock count headers.
CREATE TABLE inventario (
  id_inventario VARCHAR(12) NOT NULL,
  id_almacen VARCHAR(2) NULL,
  fecha_inventario DATE NULL,
  observaciones LONGTEXT NULL,
  hora TIME NULL,
  id_inventario_n BIGINT UNSIGNED AS (IF(id_inventario REGEXP '^[0-9]{1,18}$', CAST(id_inventario AS UNSIGNED), NULL)) PERSISTENT,
  PRIMARY KEY (id_inventario),
  KEY inventario_n (id_inventario_n),
  KEY inventario_almacen (id_almacen, fecha_inventario)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Stock count lines.
CREATE TABLE inventario_complementg (
  id_centro VARCHAR(2) NULL,
  id_empresa VARCHAR(3) NULL,
  id_inventario VARCHAR(12) NOT NULL DEFAULT '',
  id_tipo_comg VARCHAR(4) NULL,
  id_complementog VARCHAR(5) NULL,
  cantidad DOUBLE NULL,
  complementog VARCHAR(100) NULL,
  cantidad_anterior DOUBLE NULL,
  variacion INT NULL,
-- as wide as almacen_complementg.desc_variacion, which is copied here
  desc_variacion VARCHAR(201) NULL,
  KEY inventario_complementg_inventario (id_inventario, id_complementog),
  KEY inventario_complementg_articulo (id_complementog)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Transfers between warehouses.
CREATE TABLE traspasos (
  id_empresa VARCHAR(3) NOT NULL DEFAULT '',
  id_centro VARCHAR(2) NOT NULL DEFAULT '',
  id_traspaso VARCHAR(5) NOT NULL,
  fecha DATE NULL,
  observaciones VARCHAR(150) NULL,
  id_almacen_proveedor VARCHAR(2) NOT NULL DEFAULT '',
  id_almacen_destino VARCHAR(2) NOT NULL DEFAULT '',
  id_traspaso_n BIGINT UNSIGNED AS (IF(id_traspaso REGEXP '^[0-9]{1,18}$', CAST(id_traspaso AS UNSIGNED), NULL)) PERSISTENT,
  PRIMARY KEY (id_traspaso),
  KEY traspasos_n (id_traspaso_n)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Transfer lines.
CREATE TABLE traspasos_complementog (
  id_empresa VARCHAR(3) NOT NULL DEFAULT '',
  id_centro VARCHAR(2) NOT NULL DEFAULT '',
  id_traspaso VARCHAR(5) NOT NULL DEFAULT '',
  id_tipo_comg VARCHAR(4) NOT NULL DEFAULT '',
  id_complementog VARCHAR(5) NOT NULL DEFAULT '',
  cantidad DOUBLE NULL,
-- widened from 50 to 100, the width of complementog.complementog, the name copied here
  nomproducto VARCHAR(100) NULL,
  tramitado VARCHAR(1) NULL,
  variacion INT NULL,
-- as wide as almacen_complementg.desc_variacion, which is copied here
  desc_variacion VARCHAR(201) NULL,
  KEY traspasos_complementog_traspaso (id_traspaso),
  KEY traspasos_complementog_articulo (id_complementog)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Manufacturing orders; kept for older data, written by no window.
CREATE TABLE orden_fabrica (
  id_empresa VARCHAR(3) NOT NULL DEFAULT '',
  id_centro VARCHAR(2) NOT NULL DEFAULT '',
  id_orden VARCHAR(5) NOT NULL DEFAULT '',
  id_almacen VARCHAR(2) NOT NULL DEFAULT '',
  fecha_orden DATE NULL,
  fecha_ejecucion DATE NULL,
  id_usuario VARCHAR(255) NOT NULL DEFAULT '',
  descripcion LONGTEXT NULL,
  ejecutada VARCHAR(1) NULL,
  observaciones TEXT NULL,
  KEY orden_fabrica_orden (id_orden)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Raw materials of a manufacturing order; written by no window.
CREATE TABLE orden_matprima (
  id_empresa VARCHAR(3) NOT NULL DEFAULT '',
  id_centro VARCHAR(2) NOT NULL DEFAULT '',
  id_orden VARCHAR(5) NOT NULL DEFAULT '',
  id_tipo_comg VARCHAR(4) NOT NULL DEFAULT '',
  id_complementog VARCHAR(5) NOT NULL DEFAULT '',
  cantidad DOUBLE NULL,
  KEY orden_matprima_orden (id_orden)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Results of a manufacturing order; written by no window.
CREATE TABLE orden_result (
  id_empresa VARCHAR(3) NOT NULL DEFAULT '',
  id_centro VARCHAR(2) NOT NULL DEFAULT '',
  id_orden VARCHAR(5) NOT NULL DEFAULT '',
  id_tipo_comg VARCHAR(4) NOT NULL DEFAULT '',
  id_complementog VARCHAR(5) NOT NULL DEFAULT '',
  cantidad DOUBLE NULL,
  KEY orden_result_orden (id_orden)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Suppliers.
CREATE TABLE proveedor (
  id_proveedor VARCHAR(4) NOT NULL,
  nif VARCHAR(9) NOT NULL DEFAULT '',
  razon_social VARCHAR(100) NOT NULL DEFAULT '',
  observaciones VARCHAR(250) NULL,
  cp VARCHAR(5) NULL,
  provincia VARCHAR(100) NULL,
  poblacion VARCHAR(100) NULL,
  telefono VARCHAR(9) NULL,
  fax VARCHAR(9) NULL,
  direccion VARCHAR(200) NULL,
  email VARCHAR(50) NULL,
  movil VARCHAR(255) NULL,
  persona_contacto VARCHAR(100) NULL,
  web VARCHAR(50) NULL,
  id_proveedor_n BIGINT UNSIGNED AS (IF(id_proveedor REGEXP '^[0-9]{1,18}$', CAST(id_proveedor AS UNSIGNED), NULL)) PERSISTENT,
  PRIMARY KEY (id_proveedor),
  KEY proveedor_n (id_proveedor_n),
  KEY proveedor_nombre (razon_social)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Suppliers of an article (copied by position with the article).
CREATE TABLE pproveedor (
  id_complementog VARCHAR(5) NULL,
  id_proveedor VARCHAR(4) NULL,
  KEY pproveedor_articulo (id_complementog),
  KEY pproveedor_proveedor (id_proveedor)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Purchase orders; kept for older data, written by no window.
CREATE TABLE pedido (
  id_pedido VARCHAR(15) NULL,
  id_proveedor VARCHAR(100) NULL,
  fecha_pedido DATE NULL,
  total DOUBLE NULL,
  iva DOUBLE NULL,
  avgiva INT NULL,
  base_imponible DOUBLE NULL,
  importado VARCHAR(1) NULL,
  observaciones LONGTEXT NULL,
  KEY pedido_id (id_pedido)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Purchase order lines; written by no window.
CREATE TABLE ped_comg (
  id_pedido VARCHAR(15) NULL,
  id_empresa VARCHAR(3) NULL,
  id_centro VARCHAR(2) NULL,
  id_tipo_comg VARCHAR(4) NULL,
  cantidad INT NULL,
  precio DOUBLE NULL,
  total DOUBLE NULL,
  id_complementog VARCHAR(5) NULL,
  id_proveedor VARCHAR(4) NULL,
  importado VARCHAR(1) NULL,
  KEY ped_comg_pedido (id_pedido)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Goods-received notes; the number is the supplier's, and the server refuses a
-- second note with the same number.
CREATE TABLE albaran (
  id_albaran VARCHAR(15) NOT NULL,
  id_proveedor VARCHAR(100) NOT NULL DEFAULT '',
  fecha_albaran DATE NULL,
  total DOUBLE NULL,
  iva DOUBLE NULL,
  avgiva INT NULL,
  base_imponible DOUBLE NULL,
  descuento INT NULL,
  dtopp INT NULL,
  rec INT NULL,
  observaciones VARCHAR(250) NULL,
  PRIMARY KEY (id_albaran),
  KEY albaran_proveedor (id_proveedor),
  KEY albaran_fecha (fecha_albaran)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Goods-received note lines.
CREATE TABLE alb_comg (
  id_albaran VARCHAR(15) NULL,
  id_empresa VARCHAR(3) NULL,
  id_centro VARCHAR(2) NULL,
  id_tipo_comg VARCHAR(4) NULL,
  precio DOUBLE NULL,
  total DOUBLE NULL,
  id_complementog VARCHAR(5) NULL,
  id_proveedor VARCHAR(4) NULL,
  almacenado VARCHAR(1) NULL,
  id_almacen VARCHAR(2) NULL,
  descuento INT NULL,
  cantidad DOUBLE NULL,
  avgiva DOUBLE NULL,
  variacion INT NULL,
-- as wide as almacen_complementg.desc_variacion, which is copied here
  desc_variacion VARCHAR(201) NULL,
  impuesto2 DOUBLE NULL,
  fecha DATETIME NULL,
  complementog VARCHAR(100) NULL,
  KEY alb_comg_albaran (id_albaran),
  KEY alb_comg_articulo (id_complementog)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Links of goods-received notes to supplier invoices.
CREATE TABLE albaran_factura (
  id_albaran VARCHAR(15) NULL,
  id_factura VARCHAR(255) NULL,
  id_proveedor VARCHAR(4) NULL,
  KEY albaran_factura_albaran (id_albaran, id_proveedor),
  KEY albaran_factura_factura (id_factura, id_proveedor)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Supplier invoices with their attached document.
CREATE TABLE pfactura (
  id_factura VARCHAR(255) NULL,
  id_proveedor VARCHAR(4) NULL,
  bi DOUBLE NULL,
  ci DOUBLE NULL,
  ret DOUBLE NULL,
  re DOUBLE NULL,
  tf DOUBLE NULL,
  filename VARCHAR(250) NULL,
  file LONGBLOB NULL,
  fecha DATE NULL,
  fecha_pago DATE NULL,
  pagada VARCHAR(1) NULL,
  KEY pfactura_factura (id_factura, id_proveedor),
  KEY pfactura_proveedor (id_proveedor)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Tables of the dining room; "00" is the pseudo-table of sales without a table.
CREATE TABLE mesa (
  num_mesa VARCHAR(3) NOT NULL,
  num_comensales VARCHAR(2) NULL,
  disponible VARCHAR(1) NULL,
  descripcion VARCHAR(200) NULL,
  izq VARCHAR(4) NULL,
  top VARCHAR(4) NULL,
  imagen LONGBLOB NULL,
  width INT NULL,
  height INT NULL,
  id_tarifa VARCHAR(4) NULL,
  imagenocupada LONGBLOB NULL,
  id_salon VARCHAR(2) NULL,
  esbarra VARCHAR(1) NULL,
  num_mesa_n BIGINT UNSIGNED AS (IF(num_mesa REGEXP '^[0-9]{1,18}$', CAST(num_mesa AS UNSIGNED), NULL)) PERSISTENT,
  PRIMARY KEY (num_mesa),
  KEY mesa_n (num_mesa_n),
  KEY mesa_salon (id_salon)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Dining rooms.
CREATE TABLE salon (
  id_salon VARCHAR(2) NOT NULL,
  nombre VARCHAR(150) NULL,
  observaciones VARCHAR(250) NULL,
  imagen LONGBLOB NULL,
  id_salon_n BIGINT UNSIGNED AS (IF(id_salon REGEXP '^[0-9]{1,18}$', CAST(id_salon AS UNSIGNED), NULL)) PERSISTENT,
  PRIMARY KEY (id_salon),
  KEY salon_n (id_salon_n)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Table reservations.
CREATE TABLE reservahora (
  id_reserva VARCHAR(15) NOT NULL,
  fecha_ini DATE NULL,
  fecha_fin DATE NULL,
  hora_inicio TIME NOT NULL DEFAULT '00:00:00',
  hora_fin TIME NOT NULL DEFAULT '00:00:00',
  dni_cliente VARCHAR(15) NULL,
  num_mesa VARCHAR(3) NOT NULL DEFAULT '',
  personas INT NULL,
  observaciones LONGTEXT NULL,
  presentado VARCHAR(1) NULL,
  id_camarero INT NULL,
  nomcli VARCHAR(200) NULL,
  apecli VARCHAR(200) NULL,
  anombrede VARCHAR(240) NULL,
  id_reserva_n BIGINT UNSIGNED AS (IF(id_reserva REGEXP '^[0-9]{1,18}$', CAST(id_reserva AS UNSIGNED), NULL)) PERSISTENT,
  PRIMARY KEY (id_reserva),
  KEY reservahora_n (id_reserva_n),
  KEY reservahora_fecha (fecha_ini, num_mesa)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Hour slots of the reservation planner.
CREATE TABLE hora (
  hora TIME NOT NULL,
  visible VARCHAR(1) NOT NULL DEFAULT '',
  posicion INT NOT NULL DEFAULT 0,
  PRIMARY KEY (hora)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Charges of sales to hotel rooms.
CREATE TABLE car_comg (
  contador INT NULL,
  id_tipo_hab VARCHAR(2) NULL,
  id_habitacion VARCHAR(5) NULL,
  id_tipo_comg VARCHAR(4) NULL,
  id_complementog VARCHAR(5) NULL,
  fecha_ini DATE NULL,
  fecha_fin DATE NULL,
  id_empresa VARCHAR(3) NULL,
  id_centro VARCHAR(2) NULL,
  id_factura INT NULL,
  id_borrador INT NULL,
  precio DOUBLE NULL,
-- quantity and VAT percent of the line charged: fractions must survive (2.5 units, 10.5 %)
  cantidad DOUBLE NULL,
  iva DOUBLE NULL,
  fecha_servico DATE NULL,
  KEY car_comg_habitacion (id_habitacion)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Stays of guests in hotel rooms.
CREATE TABLE cardex (
  id_tipo_hab VARCHAR(2) NOT NULL DEFAULT '',
  id_habitacion VARCHAR(5) NOT NULL DEFAULT '',
  id_entidad VARCHAR(3) NOT NULL DEFAULT '',
  id_contrato VARCHAR(4) NOT NULL DEFAULT '',
  dni VARCHAR(15) NULL,
  fecha_ini DATE NULL,
  fecha_fin DATE NULL,
  observaciones LONGTEXT NULL,
  pax INT NOT NULL DEFAULT 0,
  locself VARCHAR(10) NOT NULL DEFAULT '',
  locent VARCHAR(10) NOT NULL DEFAULT '',
  nombre VARCHAR(100) NULL,
  apellidos VARCHAR(150) NULL,
  check_out VARCHAR(1) NOT NULL DEFAULT '',
  adultos INT NOT NULL DEFAULT 0,
  ninyos INT NOT NULL DEFAULT 0,
  jubilados INT NOT NULL DEFAULT 0,
  fantasma VARCHAR(1) NULL,
  dnifact VARCHAR(15) NULL,
  nombrednifact VARCHAR(75) NULL,
  apellidosdnifact VARCHAR(75) NULL,
  id_pre_reserva INT NULL,
  id_fichapolicia VARCHAR(10) NULL,
  KEY cardex_habitacion (id_habitacion, check_out, fecha_fin)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Bitcoin payment settings.
CREATE TABLE bitcoin (
  active VARCHAR(1) NULL,
  id_modo_pago VARCHAR(5) NULL,
  currency VARCHAR(5) NULL,
  rpchost VARCHAR(50) NULL,
  rpcuser VARCHAR(50) NULL,
-- widened from 50 to 400: the password is kept in protected form ("enc1:" and
-- base64 of nonce, tag and cipher), which is longer than the password itself
  rpcpasswd VARCHAR(400) NULL,
  rpcport VARCHAR(10) NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Bitcoin market price per currency.
CREATE TABLE bitchange (
  currency VARCHAR(5) NULL,
  symbol VARCHAR(255) NULL,
  close DOUBLE NULL,
  last_trade DOUBLE NULL,
  KEY bitchange_currency (currency, last_trade)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Bitcoin payment requests.
CREATE TABLE bitcoinlabel (
  address VARCHAR(100) NULL,
  label VARCHAR(100) NULL,
  amount DOUBLE NULL,
  qr LONGBLOB NULL,
  KEY bitcoinlabel_address (address)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Online-shop connections, one row per shop.
CREATE TABLE opencart (
  activo VARCHAR(1) NULL,
  token VARCHAR(200) NULL,
  ftphost VARCHAR(250) NULL,
  ftpuser VARCHAR(250) NULL,
-- widened from 250 to 1400: the password is kept in protected form ("enc1:" and
-- base64 of nonce, tag and cipher of up to 250 characters of 4 bytes)
  ftppasswd VARCHAR(1400) NULL,
  ftpport INT NULL,
  ftppath VARCHAR(250) NULL,
  opencarturl VARCHAR(250) NULL,
  version VARCHAR(10) NULL,
  txttallas VARCHAR(200) NULL,
  id_tarifa_oferta VARCHAR(4) NULL,
  sinctallas VARCHAR(1) NULL,
-- numbered by the server: the settings window inserts a shop row without it,
-- and the article and family links refer to it
  id INT NOT NULL AUTO_INCREMENT,
  ftppasivo VARCHAR(1) NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Articles published in an online shop.
CREATE TABLE opencart_comg (
  id_complementog VARCHAR(5) NULL,
  id_opencart VARCHAR(255) NULL,
  KEY opencart_comg_articulo (id_complementog, id_opencart),
  KEY opencart_comg_tienda (id_opencart)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Families published in an online shop.
CREATE TABLE opencart_tipo_comg (
  id_tipo_comg VARCHAR(4) NULL,
  id_opencart VARCHAR(255) NULL,
  KEY opencart_tipo_comg_familia (id_tipo_comg, id_opencart),
  KEY opencart_tipo_comg_tienda (id_opencart)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Result of each online-shop push call.
CREATE TABLE opencart_log (
-- date and time: the log is read newest first and lists several calls a minute
  fecha DATETIME NULL,
  item TEXT NULL,
  resultado TEXT NULL,
-- row number shown by the log window; given by the server, so the push
-- writes its rows with a column list
  id INT NOT NULL AUTO_INCREMENT,
  PRIMARY KEY (id),
  KEY opencart_log_fecha (fecha)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Deletions waiting to be sent to the online shops.
CREATE TABLE opencart_remove (
-- widened from 1 to 3: the queue stores "PRO" for articles and "CAT" for families
  tipo VARCHAR(3) NULL,
  item VARCHAR(255) NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Print requests of the web POS: kitchen tickets.
CREATE TABLE venta_cocina (
  id_venta INT NULL,
  id_caja VARCHAR(255) NULL,
  KEY venta_cocina_caja (id_caja),
  KEY venta_cocina_venta (id_venta)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Print requests of the web POS: pre-tickets (delivery notes).
CREATE TABLE venta_preticket (
  id_venta INT NULL,
  KEY venta_preticket_venta (id_venta)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Print requests of the web POS: tickets.
CREATE TABLE venta_ticket (
  id_venta INT NULL,
  KEY venta_ticket_venta (id_venta)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Report templates by key; several rows may share a key.
CREATE TABLE reports (
  orden INT NULL,
  descripcion VARCHAR(50) NULL,
  mascara VARCHAR(100) NULL,
  clave VARCHAR(200) NULL,
-- a reserved word: always write it back-quoted
  `sql` VARCHAR(250) NULL,
  impresora VARCHAR(150) NULL,
  copias INT NULL,
  impresora2 VARCHAR(150) NULL,
  id_idioma VARCHAR(2) NULL,
  KEY reports_clave (clave, orden)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Message texts per language, by key.
CREATE TABLE mensajes (
  id_idioma VARCHAR(2) NOT NULL,
  nombre VARCHAR(200) NOT NULL,
  texto VARCHAR(200) NULL,
  PRIMARY KEY (id_idioma, nombre)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Window texts per language collected for translation.
CREATE TABLE form_textos (
  form VARCHAR(50) NOT NULL DEFAULT '',
  nombre VARCHAR(100) NULL,
  extra VARCHAR(100) NULL,
  texto VARCHAR(200) NULL,
  texto_ori VARCHAR(200) NULL,
  id_idioma VARCHAR(2) NULL,
  UNIQUE KEY form_textos_componente (id_idioma, form, nombre, extra)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Languages.
CREATE TABLE idioma (
  id_idioma VARCHAR(2) NOT NULL,
  idioma VARCHAR(200) NULL,
  PRIMARY KEY (id_idioma)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Navigator button pictures per language; kept for older data.
CREATE TABLE navigator_images (
  boton VARCHAR(255) NOT NULL DEFAULT '',
  imagen LONGBLOB NULL,
  id_idioma VARCHAR(2) NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Backup copies made of the data folder.
CREATE TABLE backup (
  fecha DATE NULL,
  ruta TEXT NULL,
-- the backup list is ordered by it and the copy is recorded without it, so
-- the server numbers the rows
  id INT NOT NULL AUTO_INCREMENT,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Scratch rows for reports: bar-code labels and the till's session totals.
CREATE TABLE auxiliar (
-- widened from 30 to 255: labels write the article's bar code here
  campo1 VARCHAR(255) NULL,
-- widened from 30 to 255: labels write the article's additional id here
  campo2 VARCHAR(255) NULL,
-- widened from 30 to 100, the width of complementog.complementog: labels write the article name here
  campo3 VARCHAR(100) NULL,
-- widened from 30 to 250, the width of tipo_comg.tipo_comg: labels write the family name here
  campo4 VARCHAR(250) NULL,
  campo5 VARCHAR(30) NULL,
-- widened from 30 to 264: labels write "-" and colour name (100), "-" and size
-- name (100), "-" and lot (50), "-" and expiry date (10) here
  campo6 VARCHAR(264) NULL,
  campo7 VARCHAR(30) NULL,
  cuenta INT NULL,
  campo8 LONGTEXT NULL,
  id INT NULL,
  real1 DOUBLE NULL,
  real2 DOUBLE NULL,
  real3 DOUBLE NULL,
  Real4 DOUBLE NULL,
  Real5 DOUBLE NULL,
  Real6 DOUBLE NULL,
  Real7 DOUBLE NULL,
  Real8 DOUBLE NULL,
  foto1 LONGBLOB NULL,
  KEY auxiliar_id (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Record of working-date changes; kept for older data, written by no window.
CREATE TABLE registroz (
  fechasistema DATE NULL,
  horasistema TIME NULL,
  fechatrabajoantigua DATE NULL,
  fechatrabajonueva DATE NULL,
  id_registroz VARCHAR(5) NOT NULL DEFAULT ''
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Administrator code row; kept for older data.
CREATE TABLE claveadministrador (
  clave VARCHAR(8) NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Operation headers; kept for older data, written by no window.
CREATE TABLE operaciones (
  id_operacion VARCHAR(5) NOT NULL DEFAULT '',
  nombre VARCHAR(150) NULL,
  fecha_inicio DATE NULL,
  fecha_fin DATE NULL,
  fecha_montaje DATE NULL,
  observaciones VARCHAR(200) NULL,
  dni_cliente VARCHAR(9) NULL,
  fecha_desmontaje DATE NULL,
  tipo_operacion VARCHAR(1) NULL,
  id_usuario VARCHAR(255) NULL,
  KEY operaciones_id (id_operacion)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
