-- One denial row per employee and button: duplicates left by older data are folded
-- into one before the key is added.
CREATE TABLE camarero_priv_unique AS SELECT DISTINCT id_camarero, priv FROM camarero_priv;
DELETE FROM camarero_priv;
INSERT INTO camarero_priv (id_camarero, priv) SELECT id_camarero, priv FROM camarero_priv_unique;
DROP TABLE camarero_priv_unique;
ALTER TABLE camarero_priv ADD UNIQUE KEY camarero_priv_camarero_priv (id_camarero, priv);
