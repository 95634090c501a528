-- One denial row per employee and button: duplicates left by older data are folded
-- into one before the key is added. The rows wait in a helper table while the
-- table is emptied, so a run stopped at any statement is finished by the next one:
-- the helper is kept, gathers the rows again and gives them back once each.
CREATE TABLE IF NOT EXISTS camarero_priv_unique (id_camarero INT NULL, priv VARCHAR(2) NULL);
INSERT INTO camarero_priv_unique (id_camarero, priv) SELECT id_camarero, priv FROM camarero_priv;
DELETE FROM camarero_priv;
INSERT INTO camarero_priv (id_camarero, priv) SELECT DISTINCT id_camarero, priv FROM camarero_priv_unique;
DROP TABLE IF EXISTS camarero_priv_unique;
ALTER TABLE camarero_priv ADD UNIQUE KEY IF NOT EXISTS camarero_priv_camarero_priv (id_camarero, priv);
