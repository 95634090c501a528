-- While a backup is restored, the restoring workstation keeps one row here: which
-- workstation restores and since when, for what the other workstations show. The
-- restore's named lock decides whether the shop is closed; a row whose lock is free
-- was left by a restore that ended badly and closes nothing.
CREATE TABLE IF NOT EXISTS restoremarker (
  id INT NOT NULL,
  puesto VARCHAR(64) NOT NULL DEFAULT '',
  desde DATETIME NOT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
