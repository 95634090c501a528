-- A payment of a ticket or an invoice is counted by one numbered Z: the first one
-- made once it is paid whose lines hold its document, or that follows the Z which
-- took them. z is that Z's number, 0 while the payment is in none. Payments taken
-- before the column existed belong to the first Z that took a line of their document.
ALTER TABLE pagoscobros ADD COLUMN IF NOT EXISTS z INT NOT NULL DEFAULT 0;
ALTER TABLE pagoscobros ADD KEY IF NOT EXISTS pagoscobros_z (z);
UPDATE pagoscobros p
  JOIN (SELECT v.id_tiquet, v.serie, MIN(vc.z) AS z FROM ventadirecta v
        JOIN ventadir_comg vc ON vc.id_venta = v.id_venta
        WHERE vc.z > 0 AND v.cerrada = 'S' AND v.id_tiquet IS NOT NULL GROUP BY v.id_tiquet, v.serie) t
    ON t.id_tiquet = p.id_tiquet AND t.serie = p.serie_fac
  SET p.z = t.z WHERE p.z = 0;
UPDATE pagoscobros p
  JOIN (SELECT id_factura, serie, MIN(z) AS z FROM ventadir_comg
        WHERE z > 0 AND id_factura IS NOT NULL AND id_factura <> 0 GROUP BY id_factura, serie) t
    ON t.id_factura = p.id_factura AND t.serie = p.serie_fac
  SET p.z = t.z WHERE p.z = 0;
