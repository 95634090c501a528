-- An annulled invoice or ticket names the document that annulled it, so it is
-- never annulled twice; an annulling ticket whose refund has not been paid out
-- in full carries reembolso_pendiente 'S' until the refund is completed.
ALTER TABLE factura
  ADD COLUMN IF NOT EXISTS anulada_serie VARCHAR(5) NULL,
  ADD COLUMN IF NOT EXISTS anulada_por INT NULL;
ALTER TABLE tiquet
  ADD COLUMN IF NOT EXISTS anulado_serie VARCHAR(5) NULL,
  ADD COLUMN IF NOT EXISTS anulado_por INT NULL,
  ADD COLUMN IF NOT EXISTS reembolso_pendiente VARCHAR(1) NULL,
  ADD COLUMN IF NOT EXISTS id_venta_anulacion INT NULL;
