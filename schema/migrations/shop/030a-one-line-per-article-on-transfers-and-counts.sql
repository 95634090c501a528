-- One line per article and variation on a transfer and on a count: two workstations
-- that both added an article used to leave it twice, and every later step (carrying
-- out, undoing, deleting) then met only one of the two. The lines left twice by older
-- data are folded into one, with the quantities added, so the line still moves what
-- both moved: on a count the stock found adds up too, as each line moved the stock
-- from what it found; a transfer line counts as carried out when one of them was. A
-- line without a variation is the article itself (0), as everywhere else.
--
-- The folding is data, in the migration's one transaction (a temporary table does not
-- end it), and the keys come last: a run stopped before them left nothing folded,
-- one stopped after them finds nothing left to fold.
UPDATE traspasos_complementog SET variacion = 0 WHERE variacion IS NULL;
UPDATE inventario_complementg SET variacion = 0 WHERE variacion IS NULL;

DROP TEMPORARY TABLE IF EXISTS traspasos_complementog_fold;
CREATE TEMPORARY TABLE traspasos_complementog_fold AS
  SELECT MAX(id_empresa) AS id_empresa, MAX(id_centro) AS id_centro, id_traspaso, MAX(id_tipo_comg) AS id_tipo_comg,
         id_complementog, SUM(cantidad) AS cantidad, MAX(nomproducto) AS nomproducto,
         MAX(tramitado) AS tramitado, variacion, MAX(desc_variacion) AS desc_variacion
  FROM traspasos_complementog GROUP BY id_traspaso, id_complementog, variacion HAVING COUNT(*) > 1;
DELETE t FROM traspasos_complementog t JOIN traspasos_complementog_fold f
  ON f.id_traspaso = t.id_traspaso AND f.id_complementog = t.id_complementog AND f.variacion = t.variacion;
INSERT INTO traspasos_complementog (id_empresa, id_centro, id_traspaso, id_tipo_comg, id_complementog, cantidad,
                                    nomproducto, tramitado, variacion, desc_variacion)
  SELECT id_empresa, id_centro, id_traspaso, id_tipo_comg, id_complementog, cantidad, nomproducto, tramitado,
         variacion, desc_variacion FROM traspasos_complementog_fold;
DROP TEMPORARY TABLE IF EXISTS traspasos_complementog_fold;

DROP TEMPORARY TABLE IF EXISTS inventario_complementg_fold;
CREATE TEMPORARY TABLE inventario_complementg_fold AS
  SELECT MAX(id_centro) AS id_centro, MAX(id_empresa) AS id_empresa, id_inventario, MAX(id_tipo_comg) AS id_tipo_comg,
         id_complementog, SUM(cantidad) AS cantidad, MAX(complementog) AS complementog,
         SUM(cantidad_anterior) AS cantidad_anterior, variacion, MAX(desc_variacion) AS desc_variacion
  FROM inventario_complementg GROUP BY id_inventario, id_complementog, variacion HAVING COUNT(*) > 1;
DELETE l FROM inventario_complementg l JOIN inventario_complementg_fold f
  ON f.id_inventario = l.id_inventario AND f.id_complementog <=> l.id_complementog AND f.variacion = l.variacion;
INSERT INTO inventario_complementg (id_centro, id_empresa, id_inventario, id_tipo_comg, id_complementog, cantidad,
                                    complementog, cantidad_anterior, variacion, desc_variacion)
  SELECT id_centro, id_empresa, id_inventario, id_tipo_comg, id_complementog, cantidad, complementog,
         cantidad_anterior, variacion, desc_variacion FROM inventario_complementg_fold;
DROP TEMPORARY TABLE IF EXISTS inventario_complementg_fold;

ALTER TABLE traspasos_complementog MODIFY variacion INT NOT NULL DEFAULT 0,
  ADD UNIQUE KEY IF NOT EXISTS traspasos_complementog_linea (id_traspaso, id_complementog, variacion);
ALTER TABLE inventario_complementg MODIFY variacion INT NOT NULL DEFAULT 0,
  ADD UNIQUE KEY IF NOT EXISTS inventario_complementg_linea (id_inventario, id_complementog, variacion);
