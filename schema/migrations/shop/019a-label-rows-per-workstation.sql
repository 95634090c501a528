-- The label list lives in the shared scratch table: each row now names the
-- workstation that made it, so a workstation resets and prints only its own labels
-- and never the rows others (or the till's totals) keep there. Rows from before
-- keep an empty name and belong to no workstation's list.
ALTER TABLE auxiliar
  ADD COLUMN IF NOT EXISTS puesto VARCHAR(64) NOT NULL DEFAULT '',
  ADD KEY IF NOT EXISTS auxiliar_puesto (puesto, id);
