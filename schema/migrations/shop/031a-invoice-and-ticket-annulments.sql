-- An annulling invoice or ticket names the document it annuls (anula_serie and
-- anula), so an annulment is never itself annulled. An invoice cancelled after
-- another of its series took the next number keeps its number as a cancelled
-- invoice (cancelada 'S', no lines), so a series has no hole.
ALTER TABLE factura
  ADD COLUMN IF NOT EXISTS anula_serie VARCHAR(5) NULL,
  ADD COLUMN IF NOT EXISTS cancelada VARCHAR(1) NULL;
ALTER TABLE tiquet
  ADD COLUMN IF NOT EXISTS anula_serie VARCHAR(5) NULL,
  ADD COLUMN IF NOT EXISTS anula INT NULL;
