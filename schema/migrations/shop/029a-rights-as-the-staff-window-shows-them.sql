-- Each employee's rights become what the employees window showed: a box shows ticked
-- only for its own letter, in that case, so that letter stays and every other value
-- (empty, missing, another letter) becomes the "N" of an unticked box. Running it
-- again changes nothing.
UPDATE camareros SET
  abrircajon = IF(abrircajon = BINARY 'Y', 'Y', 'N'),
  preciomanual = IF(preciomanual = BINARY 'Y', 'Y', 'N'),
  cancelartiquet = IF(cancelartiquet = BINARY 'Y', 'Y', 'N'),
  modtiquet = IF(modtiquet = BINARY 'Y', 'Y', 'N'),
  invitacion = IF(invitacion = BINARY 'Y', 'Y', 'N'),
  modtraspreticket = IF(modtraspreticket = BINARY 'S', 'S', 'N'),
  finrotura = IF(finrotura = BINARY 'S', 'S', 'N'),
  fininvitacion = IF(fininvitacion = BINARY 'S', 'S', 'N'),
  finautoconsumo = IF(finautoconsumo = BINARY 'S', 'S', 'N'),
  finotros = IF(finotros = BINARY 'S', 'S', 'N'),
  dividirventa = IF(dividirventa = BINARY 'S', 'S', 'N'),
  eliminarimpuestos = IF(eliminarimpuestos = BINARY 'S', 'S', 'N'),
  aparcarticket = IF(aparcarticket = BINARY 'S', 'S', 'N'),
  cambiartarifa = IF(cambiartarifa = BINARY 'S', 'S', 'N'),
  recuperarpendientes = IF(recuperarpendientes = BINARY 'S', 'S', 'N'),
  anulartickets = IF(anulartickets = BINARY 'S', 'S', 'N'),
  anularfacturas = IF(anularfacturas = BINARY 'S', 'S', 'N'),
  configurarventas = IF(configurarventas = BINARY 'S', 'S', 'N'),
  borrarlinea = IF(borrarlinea = BINARY 'S', 'S', 'N'),
  finalizarventas = IF(finalizarventas = BINARY 'Y', 'Y', 'N'),
  preticket = IF(preticket = BINARY 'Y', 'Y', 'N'),
  recuperadeotros = IF(recuperadeotros = BINARY 'Y', 'Y', 'N'),
  verpreciocompra = IF(verpreciocompra = BINARY 'Y', 'Y', 'N'),
  puedeimprimircierre = IF(puedeimprimircierre = BINARY 'Y', 'Y', 'N'),
  cambiastock = IF(cambiastock = BINARY 'Y', 'Y', 'N');
