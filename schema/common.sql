-- Common database: the company, its centres and entities, users and groups,
-- geography, document types and currencies.
-- Conventions as in the shop database: columns in the order the program reads
-- them; mandatory columns NOT NULL with a neutral default ('' or 0) except key
-- columns; mandatory dates nullable.

-- Users of the common database.
CREATE TABLE usuario (
  id_usuario VARCHAR(255) NOT NULL,
  passwd VARCHAR(255) NOT NULL DEFAULT '',
  nombre VARCHAR(50) NULL,
  apellidos VARCHAR(150) NULL,
  borrareservas VARCHAR(1) NULL,
  borraestancias VARCHAR(1) NULL,
  cierreciego VARCHAR(1) NULL,
  PRIMARY KEY (id_usuario)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Groups of a user.
CREATE TABLE usu_gru (
  id_usuario VARCHAR(255) NOT NULL,
  id_empresa VARCHAR(3) NOT NULL,
  id_centro VARCHAR(2) NOT NULL,
  id_grupo VARCHAR(3) NOT NULL,
  PRIMARY KEY (id_usuario, id_empresa, id_centro, id_grupo)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- User groups.
CREATE TABLE grupo (
  id_empresa VARCHAR(3) NOT NULL,
  id_centro VARCHAR(2) NOT NULL,
  id_grupo VARCHAR(3) NOT NULL,
  nombre VARCHAR(25) NOT NULL DEFAULT '',
  descripcion VARCHAR(200) NULL,
  PRIMARY KEY (id_empresa, id_centro, id_grupo)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Privileges of a group.
CREATE TABLE gru_pri_a (
  id_empresa VARCHAR(3) NOT NULL,
  id_centro VARCHAR(2) NOT NULL,
  id_grupo VARCHAR(3) NOT NULL,
  id_tipo_centro VARCHAR(2) NOT NULL,
  privilegio VARCHAR(50) NOT NULL,
  PRIMARY KEY (id_empresa, id_centro, id_grupo, id_tipo_centro, privilegio)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The company: tax data, address, currency text and position, tax names.
CREATE TABLE empresa (
  id_empresa VARCHAR(3) NOT NULL,
  nif VARCHAR(15) NULL,
  razon_social VARCHAR(100) NOT NULL DEFAULT '',
  observaciones VARCHAR(250) NULL,
  cp VARCHAR(5) NULL,
  id_provincia VARCHAR(2) NULL,
  id_poblacion VARCHAR(6) NULL,
  direccion VARCHAR(200) NOT NULL DEFAULT '',
  id_tipo_doc VARCHAR(1) NULL,
  registro VARCHAR(249) NULL,
  logo LONGBLOB NULL,
  saldosms INT NULL,
  usuariosms VARCHAR(45) NULL,
  contrasms VARCHAR(45) NULL,
  remitesms VARCHAR(11) NULL,
  id_empresa100 VARCHAR(5) NULL,
  nencuestas INT NULL,
-- no window writes it
  id_registroz VARCHAR(5) NOT NULL DEFAULT '',
  nomavgiva VARCHAR(30) NULL,
  defectoavgiva INT NULL,
  nomimpuesto2 VARCHAR(30) NULL,
  defectoimpuesto2 INT NULL,
  nomimpuesto3 VARCHAR(30) NULL,
  defectoimpuesto3 INT NULL,
  tiporack VARCHAR(1) NULL,
  poblacion VARCHAR(100) NULL,
  provincia VARCHAR(100) NULL,
  codpostal VARCHAR(100) NULL,
  telefono VARCHAR(100) NULL,
  email VARCHAR(100) NULL,
  fax VARCHAR(100) NULL,
  moneda VARCHAR(10) NULL,
  formatofecha VARCHAR(50) NULL,
  formatohora VARCHAR(50) NULL,
-- a placement code "0" to "3" kept as text; the program reads it as a number
  posmoneda VARCHAR(1) NULL,
  PRIMARY KEY (id_empresa)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Centres (shops) of a company.
CREATE TABLE centro (
  id_empresa VARCHAR(3) NOT NULL,
  id_centro VARCHAR(2) NOT NULL,
  id_tipo_centro VARCHAR(2) NOT NULL DEFAULT '',
  centro VARCHAR(75) NOT NULL DEFAULT '',
  direccion VARCHAR(249) NULL,
  id_contabilidad VARCHAR(2) NOT NULL DEFAULT '',
  BaseDatos VARCHAR(255) NOT NULL DEFAULT '',
  host VARCHAR(255) NOT NULL DEFAULT '',
  uso_fantasmas VARCHAR(1) NOT NULL DEFAULT '',
  serie_factura VARCHAR(10) NULL,
  id_moneda INT NULL,
  PRIMARY KEY (id_empresa, id_centro)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Business entities used on invoices.
CREATE TABLE entidad (
  pasante VARCHAR(1) NOT NULL DEFAULT '',
  id_entidad VARCHAR(3) NOT NULL,
  nif VARCHAR(9) NOT NULL DEFAULT '',
  razon_social VARCHAR(100) NOT NULL DEFAULT '',
  observaciones VARCHAR(250) NULL,
  direccion VARCHAR(200) NOT NULL DEFAULT '',
  cupo INT NOT NULL DEFAULT 0,
-- a reserved word: always write it back-quoted
  `release` INT NOT NULL DEFAULT 0,
  id_tipo_doc VARCHAR(1) NULL,
  id_provincia VARCHAR(2) NULL,
  id_poblacion VARCHAR(6) NULL,
  cp VARCHAR(5) NULL,
  tf1 VARCHAR(9) NULL,
  tf2 VARCHAR(9) NULL,
  email1 VARCHAR(40) NULL,
  email2 VARCHAR(40) NULL,
  ctacontable VARCHAR(255) NULL,
  id_pais VARCHAR(3) NULL,
  PRIMARY KEY (id_entidad)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Countries.
CREATE TABLE paises (
  id_pais VARCHAR(3) NOT NULL,
  pais VARCHAR(100) NOT NULL DEFAULT '',
  prefijo VARCHAR(10) NULL,
  credito VARCHAR(2) NULL,
  PRIMARY KEY (id_pais)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Provinces.
CREATE TABLE provincias (
  id_provincia VARCHAR(2) NOT NULL,
  matricula VARCHAR(2) NULL,
  provincia VARCHAR(255) NOT NULL DEFAULT '',
  id_pais VARCHAR(3) NULL,
  id_caut VARCHAR(3) NULL,
  PRIMARY KEY (id_provincia),
  KEY provincias_nombre (provincia)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Towns.
CREATE TABLE poblaciones (
  id_provincia VARCHAR(2) NOT NULL,
  id_poblacion VARCHAR(6) NOT NULL,
  poblacion VARCHAR(25) NOT NULL DEFAULT '',
  PRIMARY KEY (id_provincia, id_poblacion),
  KEY poblaciones_id (id_poblacion),
  KEY poblaciones_nombre (poblacion)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Postal codes.
CREATE TABLE cpost (
  cp VARCHAR(5) NOT NULL,
  id_provincia VARCHAR(2) NOT NULL,
  id_poblacion VARCHAR(6) NOT NULL,
  PRIMARY KEY (cp, id_provincia, id_poblacion),
  KEY cpost_poblacion (id_poblacion)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Identity-document types.
CREATE TABLE tipo_doc (
  id_tipo_doc VARCHAR(1) NOT NULL,
  tipo_doc VARCHAR(10) NULL,
  PRIMARY KEY (id_tipo_doc)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Currencies.
CREATE TABLE moneda (
  id_moneda INT NOT NULL,
  moneda VARCHAR(30) NOT NULL DEFAULT '',
  cod_iso VARCHAR(5) NULL,
  simbolo VARCHAR(5) NULL,
  visible VARCHAR(1) NULL,
  tasa DOUBLE NULL,
  pais VARCHAR(30) NULL,
  PRIMARY KEY (id_moneda)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Kinds of centre.
CREATE TABLE tipo_centro (
  id_tipo_centro VARCHAR(2) NOT NULL,
  tipo_centro VARCHAR(50) NOT NULL DEFAULT '',
  PRIMARY KEY (id_tipo_centro)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Date limits; kept for older data.
CREATE TABLE limites (
  Fecha1 DATE NULL,
  fecha2 DATE NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Privileges offered per kind of centre.
CREATE TABLE privilegios_a (
  id_tipo_centro VARCHAR(2) NOT NULL,
  privilegio VARCHAR(50) NOT NULL,
  PRIMARY KEY (id_tipo_centro, privilegio)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Common configuration row; kept for older data.
CREATE TABLE configuracion (
  freccambiotoallas INT NULL,
  freccambiosabanas INT NULL,
  cambiofechatrabajo VARCHAR(1) NULL,
  releaseReservas VARCHAR(1) NULL,
  id_moneda INT NULL,
  FUpdateMonedas DATE NULL,
  facturar VARCHAR(1) NULL,
  log_errores VARCHAR(1) NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
